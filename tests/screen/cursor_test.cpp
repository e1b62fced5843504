/*
 * Checks where the cursor block is placed and when the timer shows or hides it. A cell index
 * becomes a pixel position, so index 23 on 22 columns is at 8, 14, and moving the block leaves its
 * visibility alone.
 */
#include "screen/cursor.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

TEST(CursorTest, MoveCursorPlacesTheBlockOverTheCellAndKeepsItsVisibility) {
  BoardFixture f(22, 13);
  f.cursor.SetBlockVisible(false);
  f.cursor.MoveCursor(23);
  EXPECT_EQ(f.host.cursorLeft, 8);
  EXPECT_EQ(f.host.cursorTop, 14);
  EXPECT_EQ(f.cursor.BlockLeft(), 8);
  EXPECT_EQ(f.cursor.BlockTop(), 14);
  EXPECT_FALSE(f.host.cursorVisible);
  EXPECT_FALSE(f.cursor.BlockVisible());
}

TEST(CursorTest, TheBlinkTogglesUnlessAResultIsShowing) {
  ScreenFixture f(22, 13);
  ASSERT_TRUE(f.host.cursorVisible);
  f.calc.TimerTick();
  EXPECT_FALSE(f.host.cursorVisible);
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);

  Type(f.calc, u"1+2\r");
  ASSERT_EQ(f.calc.View().ResultShown(), -1);
  // Showing the block by hand gives the first tick something to hide. Three ticks in a row rule
  // out a toggle, which would show it again on the second.
  f.host.cursorVisible = true;
  for (int tick = 0; tick < 3; ++tick) {
    f.calc.TimerTick();
    EXPECT_FALSE(f.host.cursorVisible);
  }
  Type(f.calc, u"\r");  // the result is no longer showing
  ASSERT_EQ(f.calc.View().ResultShown(), 0);
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);
}

TEST(CursorTest, ADisabledTimerDoesNotBlink) {
  ScreenFixture f(22, 13);
  f.calc.WindowForTesting().SetTimerEnabled(false);
  EXPECT_FALSE(f.host.timerEnabled);
  f.calc.TimerTick();
  EXPECT_TRUE(f.host.cursorVisible);
}

}  // namespace
}  // namespace kalvoro
