#include "interpreter/calculator_view.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen_fixture.h"
#include "support/typing.h"

namespace kalvoro {
namespace {

// A row's text is its codes as they are, one unit a cell: the marker is 13, and a code above
// 0x7FFF, negative on the board, is the same unit again.
TEST(CalculatorViewTest, RowTextIsEveryCellOfTheRowAsItsCode) {
  ScreenFixture f(5, 3);
  Type(f.calc, u"ab\xFF21\x01");
  ASSERT_LT(f.calc.View().Cells()[2], 0);
  const CalculatorView view = f.calc.View();
  EXPECT_EQ(view.RowText(0), u"ab\xFF21\x01\r");
  EXPECT_EQ(view.RowText(1), u"    \r");
  EXPECT_EQ(view.RowText(2), u"    \r");
}

TEST(CalculatorViewTest, AJoinedRowHasNoMarker) {
  ScreenFixture f(5, 3);
  Type(f.calc, u"123456");
  const CalculatorView view = f.calc.View();
  EXPECT_EQ(view.RowText(0), u"12345");
  EXPECT_EQ(view.RowText(1), u"6   \r");
  // The array's element after the last cell belongs to no row.
  EXPECT_EQ(view.RowText(2).size(), 5u);
  EXPECT_EQ(view.Cells().size(), 16u);
}

}  // namespace
}  // namespace kalvoro
