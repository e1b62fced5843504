#include "frontend/mouse_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// 22 x 13 cells of 8 x 14 pixels: "1234*5" on row 0, " 6170" on row 1 and "&h00FF+1E+15" on
// row 2 from cell 44.
class MouseSelectionTest : public ::testing::Test {
 protected:
  MouseSelectionTest() : f(22, 13) { Type(f.calc, u"1234*5\r&h00FF+1E+15"); }

  // A point `dx` pixels into a cell, halfway down it.
  static ClientPoint At(int row, int column, int dx = 1) { return {column * 8 + dx, row * 14 + 7}; }
  void Click(ClientPoint point, std::uint64_t timeMs) {
    mouse.Press(point, timeMs, limits);
    (void)mouse.Release();
  }
  std::optional<std::u16string> Selected() const { return f.calc.View().SelectionText(); }

  ScreenFixture f;
  MouseSelection mouse{f.calc};
  ClickLimits limits{.doubleClickIntervalMs = 400, .doubleClickDistance = 10};
};

TEST_F(MouseSelectionTest, APressJoinsTheLastWithinTheIntervalAndTheDistanceBothIncluded) {
  struct Case {
    const char* what;
    std::uint64_t interval;
    std::uint64_t secondAt;  // the first press is at 1000
    int dx;
    int dy;
    int clicks;
  };
  const Case cases[] = {
      {"at once", 400, 1000, 0, 0, 2},
      {"at the interval", 400, 1400, 0, 0, 2},
      {"a millisecond past it", 400, 1401, 0, 0, 1},
      {"the platform's shorter interval", 250, 1250, 0, 0, 2},
      {"a millisecond past that", 250, 1251, 0, 0, 1},
      {"the clock gone back", 400, 999, 0, 0, 1},
      {"at the distance, across plus down", 400, 1100, 6, 4, 2},
      {"at the distance the other way", 400, 1100, -4, -6, 2},
      {"a pixel past it", 400, 1100, 6, 5, 1},
      {"a pixel past it along one axis", 400, 1100, 0, -11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MouseSelection fresh(f.calc);
    const ClientPoint first = At(2, 2, 4);
    limits.doubleClickIntervalMs = c.interval;
    fresh.Press(first, 1000, limits);
    (void)fresh.Release();
    fresh.Press({first.x + c.dx, first.y + c.dy}, c.secondAt, limits);
    EXPECT_EQ(fresh.Clicks(), c.clicks);
    EXPECT_EQ(fresh.Unit(), c.clicks == 2 ? SelectionUnit::Word : SelectionUnit::Cell);
  }
}

TEST_F(MouseSelectionTest, ClicksSelectNothingThenAWordThenALineAndAFourthStartsAgain) {
  const std::optional<std::u16string> expected[] = {std::nullopt, u"&h00FF", u"&h00FF+1E+15",
                                                    std::nullopt, u"&h00FF"};
  std::uint64_t time = 5000;
  for (const std::optional<std::u16string>& selected : expected) {
    Click(At(2, 3), time);
    EXPECT_EQ(Selected(), selected) << mouse.Clicks();
    time += 300;
  }
  // A line is the whole logical line, every cell of its row.
  Click(At(2, 3), time);
  EXPECT_EQ(f.calc.View().Selection(), (CellRange{44, 65}));
}

TEST_F(MouseSelectionTest, EachPressIsMeasuredFromTheOneBeforeNotTheFirst) {
  // 600 ms and 12 pixels from the first press, but 300 ms and 6 pixels from the second.
  Click(At(2, 1), 0);
  Click(At(2, 1, 7), 300);
  Click(At(2, 2, 5), 600);
  EXPECT_EQ(mouse.Clicks(), 3);
  EXPECT_EQ(Selected(), u"&h00FF+1E+15");
}

TEST_F(MouseSelectionTest, ADragByCellsSelectsBetweenTheNearestCellEdges) {
  mouse.Press(At(1, 1, 1), 1000, limits);
  EXPECT_EQ(Selected(), std::nullopt);  // no edge between the press and itself
  mouse.Move(At(1, 3, 6), true);
  EXPECT_EQ(Selected(), u"617");
  mouse.Move(At(1, 4, 6), true);
  EXPECT_EQ(Selected(), u"6170");
  // A move reported without the button held leaves it; so does any move after the release.
  mouse.Move(At(5, 5), false);
  EXPECT_EQ(Selected(), u"6170");
  EXPECT_TRUE(mouse.Release());
  EXPECT_FALSE(mouse.Dragging());
  mouse.Move(At(0, 0), true);
  EXPECT_EQ(Selected(), u"6170");
  EXPECT_FALSE(mouse.Release());  // nothing was dragging
  // Backwards from the press: the same cells in reading order.
  mouse.Press(At(1, 4, 6), 9000, limits);
  mouse.Move(At(1, 1, 1), true);
  EXPECT_EQ(Selected(), u"6170");
}

TEST_F(MouseSelectionTest, ADragAfterTwoOrThreeClicksExtendsByWordsOrLines) {
  Click(At(2, 2), 1000);
  mouse.Press(At(2, 2), 1100, limits);
  mouse.Move(At(2, 7), true);  // into "1E+15"
  EXPECT_EQ(Selected(), u"&h00FF+1E+15");
  mouse.Move(At(2, 6), true);  // onto "+", a word of its own
  EXPECT_EQ(Selected(), u"&h00FF+");
  (void)mouse.Release();

  mouse.Press(At(2, 2), 1200, limits);
  EXPECT_EQ(mouse.Unit(), SelectionUnit::Line);
  mouse.Move(At(0, 9), true);
  EXPECT_EQ(Selected(), u"1234*5\n 6170\n&h00FF+1E+15");
}

TEST_F(MouseSelectionTest, AfterTheEndPressesSelectNothing) {
  (void)f.calc.Unload();
  Click(At(2, 3), 1000);
  Click(At(2, 3), 1100);
  EXPECT_EQ(mouse.Clicks(), 2);
  EXPECT_EQ(Selected(), std::nullopt);
}

}  // namespace
}  // namespace kalvoro
