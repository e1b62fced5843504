#include "screen/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/key_codes.h"
#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

// A board of 8 columns and 4 rows laid out cell by cell, 8 x 14-pixel cells.
class SelectionTest : public ::testing::Test {
 protected:
  SelectionTest() : f(8, 4) {}
  void Lay(const Rows& rows) { f.SetBoardRows(rows); }
  const Board& B() const { return f.board; }
  static int At(int row, int column) { return row * 8 + column; }
  // The middle of a cell and its left and right edges, in client pixels.
  static ClientPoint Middle(int row, int column) { return {column * 8 + 4, row * 14 + 7}; }
  static ClientPoint LeftPart(int row, int column) { return {column * 8 + 1, row * 14 + 7}; }
  static ClientPoint RightPart(int row, int column) { return {column * 8 + 6, row * 14 + 7}; }

  BoardFixture f;
};

TEST_F(SelectionTest, AWordIsARunOfLettersDigitsPointsAndAmpersands) {
  struct Case {
    const char16_t* row;
    int column;  // the cell clicked
    CellRange word;
  };
  const Case cases[] = {
      {u"&h00FF+¶", 2, {0, 5}},    // a hexadecimal literal, the operator after it left out
      {u"x12*2  ¶", 0, {0, 2}},    // a name with digits
      {u"1+0.25 ¶", 4, {2, 5}},    // a decimal point inside
      {u"1E+15  ¶", 3, {0, 4}},    // a sign after an exponent's E
      {u"2e-3*4 ¶", 0, {0, 3}},    // and after a small e
      {u"ab+cd  ¶", 0, {0, 1}},    // a sign after another letter splits
      {u"1E+ 5  ¶", 0, {0, 1}},    // a sign that nothing follows is no part of it
      {u"+E+1   ¶", 0, {0, 0}},    // a sign on its own is a range of its own
      {u"12  34 ¶", 2, {2, 2}},    // so is a blank
      {u"ｘ１ÄÖ   ¶", 1, {0, 3}},  // full-width and Latin-1 letters and digits
  };
  for (const Case& c : cases) {
    Lay({c.row, u"       ¶", u"       ¶", u"       ¶"});
    EXPECT_EQ(WordAt(B(), c.column), c.word) << std::u16string(c.row).size() << " " << c.column;
  }
}

TEST_F(SelectionTest, AWordRunsOnAcrossAWrappedRowButNotPastAMarker) {
  Lay({u"     123", u"45    7¶", u"89     ¶", u"       ¶"});
  EXPECT_EQ(WordAt(B(), At(0, 6)), (CellRange{At(0, 5), At(1, 1)}));
  EXPECT_EQ(WordAt(B(), At(1, 0)), (CellRange{At(0, 5), At(1, 1)}));
  // A digit before a marker does not run on into the next row.
  EXPECT_EQ(WordAt(B(), At(1, 6)), (CellRange{At(1, 6), At(1, 6)}));
  EXPECT_EQ(WordAt(B(), At(2, 0)), (CellRange{At(2, 0), At(2, 1)}));
}

TEST_F(SelectionTest, ALogicalLineIsTheWholeRowsBetweenMarkers) {
  Lay({u"1+2    ¶", u"12345678", u"9      ¶", u"       ¶"});
  EXPECT_EQ(LogicalLineAt(B(), At(0, 3)), (CellRange{0, At(0, 7)}));
  // A wrapped line counts as one, from any of its rows, its marker included.
  EXPECT_EQ(LogicalLineAt(B(), At(1, 0)), (CellRange{At(1, 0), At(2, 7)}));
  EXPECT_EQ(LogicalLineAt(B(), At(2, 7)), (CellRange{At(1, 0), At(2, 7)}));
  EXPECT_EQ(LogicalLineAt(B(), At(3, 2)), (CellRange{At(3, 0), At(3, 7)}));
}

TEST_F(SelectionTest, ADragByCellsSelectsBetweenTheNearestCellEdges) {
  Lay({u"1+2    ¶", u" 3     ¶", u"       ¶", u"       ¶"});
  const auto drag = [&](ClientPoint from, ClientPoint to) {
    return DraggedRange(B(), SelectionUnit::Cell, from, to);
  };
  EXPECT_EQ(drag(LeftPart(0, 0), RightPart(0, 2)), (CellRange{0, 2}));
  // Backwards is the same range; rows between are whole.
  EXPECT_EQ(drag(RightPart(2, 1), LeftPart(0, 3)), (CellRange{At(0, 3), At(2, 1)}));
  // A press that has not crossed an edge selects nothing, nor does one to the same edge.
  EXPECT_EQ(drag(LeftPart(1, 2), LeftPart(1, 2)), std::nullopt);
  EXPECT_EQ(drag(RightPart(1, 2), LeftPart(1, 3)), std::nullopt);
  // Off the grid: above it is its start, below it its end, right of a row that row's end.
  EXPECT_EQ(drag({-5, -5}, LeftPart(0, 1)), (CellRange{0, 0}));
  EXPECT_EQ(drag(LeftPart(3, 6), {20, 1000}), (CellRange{At(3, 6), At(3, 7)}));
  EXPECT_EQ(drag(LeftPart(1, 6), {500, 20}), (CellRange{At(1, 6), At(1, 7)}));
}

TEST_F(SelectionTest, ADragByWordsOrLinesTakesEveryUnitFromOneToTheOther) {
  Lay({u"ab+cd  ¶", u"12345678", u"9      ¶", u"x      ¶"});
  EXPECT_EQ(DraggedRange(B(), SelectionUnit::Word, Middle(0, 4), Middle(0, 0)), (CellRange{0, 4}));
  EXPECT_EQ(DraggedRange(B(), SelectionUnit::Word, Middle(0, 1), Middle(0, 1)), (CellRange{0, 1}));
  EXPECT_EQ(DraggedRange(B(), SelectionUnit::Line, Middle(3, 0), Middle(2, 0)),
            (CellRange{At(1, 0), At(3, 7)}));
}

TEST_F(SelectionTest, CopiedTextDropsTrailingBlanksMarkersAndControlCodes) {
  Lay({u"1+2    ¶", u" 3     ¶", u"1234567\x1b", u"89 \x07x  ¶"});
  // "\n" where a row ends its line, none at the wrap; blanks go where a copied line ends.
  EXPECT_EQ(SelectedText(B(), WholeScreen(B())),
            u"1+2\n 3\n1234567"
            u"89 x");
  // A part of a row keeps its leading blanks and the blanks inside it.
  EXPECT_EQ(SelectedText(B(), {At(1, 0), At(1, 5)}), u" 3");
  EXPECT_EQ(SelectedText(B(), {At(0, 2), At(1, 1)}), u"2\n 3");
  // Only blanks: nothing.
  EXPECT_EQ(SelectedText(B(), {At(0, 4), At(0, 7)}), u"");
  // A wrapped row that ends in a blank keeps it: the line goes on.
  Lay({u"1234567 ", u"8      ¶", u"       ¶", u"       ¶"});
  EXPECT_EQ(SelectedText(B(), {0, At(1, 7)}), u"1234567 8");
}

TEST_F(SelectionTest, CopiedTextKeepsSurrogatePairsAndReplacesLoneHalves) {
  Lay(
      {u"\xD83D\xDE00"
       u"a\xD83D"
       u"b\xDE00"
       u" ¶",
       u"       ¶", u"       ¶", u"       ¶"});
  EXPECT_EQ(SelectedText(B(), {0, 7}),
            u"\xD83D\xDE00"
            u"a\uFFFDb\uFFFD");
}

TEST_F(SelectionTest, BlocksCoverTheRangeInAtMostThreeRectangles) {
  const auto blocks = [&](int first, int last) { return SelectionBlocks(B(), {first, last}); };
  EXPECT_EQ(blocks(At(1, 2), At(1, 4)), (std::vector<PixelRect>{{16, 14, 24, 14}}));
  EXPECT_EQ(blocks(At(0, 6), At(3, 1)),
            (std::vector<PixelRect>{{48, 0, 16, 14}, {0, 14, 64, 28}, {0, 42, 16, 14}}));
  // Whole rows at either end join the rows between.
  EXPECT_EQ(blocks(0, At(1, 7)), (std::vector<PixelRect>{{0, 0, 64, 28}}));
  EXPECT_EQ(blocks(At(0, 3), At(1, 0)), (std::vector<PixelRect>{{24, 0, 40, 14}, {0, 14, 8, 14}}));
  // A range off the grid is clamped onto it.
  EXPECT_EQ(blocks(-4, 1000), (std::vector<PixelRect>{{0, 0, 64, 56}}));
}

TEST(PastedKeysTest, LineEndsAreEnterAndOtherControlsAndAstralCharactersGo) {
  struct Case {
    std::u16string text;
    std::vector<std::int16_t> keys;
  };
  const Case cases[] = {
      {u"1+2", {u'1', u'+', u'2'}},
      {u"1\r\n2\n3\r4", {u'1', kEnterChar, u'2', kEnterChar, u'3', kEnterChar, u'4'}},
      {u"\n\r\r\n", {kEnterChar, kEnterChar, kEnterChar}},
      {u"a\tb\x1b\x7f\x85"
       u"c",
       {u'a', u'b', u'c'}},
      {u"x\xD83D\xDE00y", {u'x', u'y'}},  // beyond the plane, both halves go
      {u"\xDE00\xD83D", {}},              // lone halves are no characters
      {u"あ\uFFFF", {static_cast<std::int16_t>(u'あ'), static_cast<std::int16_t>(0xFFFF)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PastedKeys(c.text), c.keys) << c.text.size();
}

}  // namespace
}  // namespace kalvoro
