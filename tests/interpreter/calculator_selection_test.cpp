#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interpreter/calculator.h"
#include "screen/key_codes.h"
#include "screen/selection.h"
#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// A loaded calculator of 22 x 13 cells with "1234*5" run and the result's digits selected.
class CalculatorSelectionTest : public ::testing::Test {
 protected:
  CalculatorSelectionTest() : f(22, 13) {
    Type(f.calc, u"1234*5\r");
    f.calc.Select(CellRange{22 + 1, 22 + 4});
  }
  bool Selected() const { return f.calc.View().Selection().has_value(); }

  ScreenFixture f;
};

TEST_F(CalculatorSelectionTest, TheHostDrawsItAndNeitherBoardNorCursorChange) {
  const Rows rows = f.BoardRows();
  const int cursor = f.CursorCell();
  EXPECT_EQ(f.host.selectionBlocks, (std::vector<PixelRect>{{8, 14, 32, 14}}));
  EXPECT_EQ(f.calc.View().SelectionText(), u"6170");
  EXPECT_EQ(f.BoardRows(), rows);
  EXPECT_EQ(f.CursorCell(), cursor);
  // Reversed and off-grid ends are put in order and onto the grid.
  f.calc.Select(CellRange{100000, 22 * 13 - 3});
  EXPECT_EQ(f.calc.View().Selection(), (CellRange{22 * 13 - 3, 22 * 13 - 1}));
  f.calc.Select(std::nullopt);
  EXPECT_FALSE(Selected());
  EXPECT_TRUE(f.host.selectionBlocks.empty());
}

TEST_F(CalculatorSelectionTest, AKeyThatReachesTheHandlersEndsIt) {
  struct Case {
    bool down;
    std::int16_t code;
  };
  // Every key ends it, even one that does nothing; Enter right after a result too.
  const Case cases[] = {{false, u'7'},    {false, kEnterChar}, {false, kBackspaceChar},
                        {true, kKeyLeft}, {true, kKeyDelete},  {true, 121}};
  for (const Case& c : cases) {
    f.calc.Select(CellRange{0, 3});
    ASSERT_TRUE(Selected());
    if (c.down) {
      f.calc.KeyDown(c.code);
    } else {
      f.calc.KeyPress(c.code);
    }
    EXPECT_FALSE(Selected()) << c.code;
    EXPECT_TRUE(f.host.selectionBlocks.empty()) << c.code;
  }
}

TEST_F(CalculatorSelectionTest, ModifiersTheMenuKeyTicksAndAGatedKeyKeepIt) {
  for (const std::int16_t code :
       {kKeyShift, kKeyControl, kKeyAlt, kKeyLeftWindows, kKeyRightWindows, kKeyApplications}) {
    f.calc.KeyDown(code);
  }
  f.calc.TimerTick();
  f.host.inputMethodStatus = InputMethodStatus::Composing;
  f.calc.KeyPress(u'1');
  EXPECT_TRUE(Selected());
  EXPECT_EQ(f.host.selectionBlocks.size(), 1U);
}

TEST_F(CalculatorSelectionTest, AResizeEndsItOnlyWhenTheGridIsRebuilt) {
  f.host.clientWidth += 3;  // the same number of cells
  f.calc.Resize();
  EXPECT_TRUE(Selected());
  f.host.clientWidth += 8;
  f.calc.Resize();
  EXPECT_FALSE(Selected());
}

TEST(LastResultTextTest, FollowsTheResultRowAsItScrollsAndGoesWithIt) {
  ScreenFixture f(22, 4);
  EXPECT_EQ(f.calc.View().LastResultText(), std::nullopt);
  Type(f.calc, u"seth\r255\r");
  EXPECT_EQ(f.calc.View().LastResultText(), u"&h00FF");
  // Assignments print nothing; each scrolls the rows up under the result, which is still read.
  Type(f.calc, u"\ra=1\r");
  EXPECT_EQ(f.calc.View().LastResultText(), u"&h00FF");
  EXPECT_EQ(f.calc.View().RowText(1).substr(0, 7), u" &h00FF");
  Type(f.calc, u"a=1\r");
  EXPECT_EQ(f.calc.View().LastResultText(), u"&h00FF");
  Type(f.calc, u"a=1\r");
  EXPECT_EQ(f.calc.View().LastResultText(), std::nullopt);  // scrolled off the top
}

TEST(LastResultTextTest, AWrappedResultIsWholeAndAFailureOrAClearLeavesNone) {
  ScreenFixture f(8, 6);
  Type(f.calc, u"2^40\r");
  EXPECT_EQ(f.calc.View().LastResultText(), u"1099511627776");
  Type(f.calc, u"1+\r");
  EXPECT_EQ(f.calc.View().LastResultText(), std::nullopt);
  Type(f.calc, u"3\r");
  EXPECT_EQ(f.calc.View().LastResultText(), u"3");
  Type(f.calc, u"\rcls\r");
  EXPECT_EQ(f.calc.View().LastResultText(), std::nullopt);
  Type(f.calc, u"setb\r-1\r");  // a value binary cannot show fails on the key's error path
  EXPECT_EQ(f.calc.View().LastResultText(), std::nullopt);
}

}  // namespace
}  // namespace kalvoro
