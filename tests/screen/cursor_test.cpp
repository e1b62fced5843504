#include "screen/cursor.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

TEST(CursorTest, MoveCursorPlacesTheBlockOverTheCellAndKeepsItsVisibility) {
  ScreenFixture f(22, 13);
  f.calc.cursor.SetBlockVisible(false);
  f.calc.cursor.MoveCursor(23);
  EXPECT_EQ(f.host.cursorLeft, 8);
  EXPECT_EQ(f.host.cursorTop, 14);
  EXPECT_EQ(f.calc.cursor.BlockLeft(), 8);
  EXPECT_EQ(f.calc.cursor.BlockTop(), 14);
  EXPECT_FALSE(f.host.cursorVisible);
  EXPECT_FALSE(f.calc.cursor.BlockVisible());
}

TEST(CursorTest, TheBlinkTogglesUnlessAResultIsShowing) {
  ScreenFixture f(22, 13);
  ASSERT_TRUE(f.host.cursorVisible);
  f.calc.TimerTick();
  EXPECT_FALSE(f.host.cursorVisible);
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);

  f.calc.screen.resultShown = -1;
  for (int tick = 0; tick < 3; ++tick) {
    f.calc.TimerTick();
    EXPECT_FALSE(f.host.cursorVisible);
  }
  f.calc.screen.resultShown = 0;
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);
}

TEST(CursorTest, ADisabledTimerDoesNotBlink) {
  ScreenFixture f(22, 13);
  f.calc.window.SetTimerEnabled(false);
  EXPECT_FALSE(f.host.timerEnabled);
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);
}

}  // namespace
}  // namespace kalvoro
