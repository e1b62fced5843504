#include "screen/board.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

TEST(BoardTest, AFreshBoardHasAMarkerAtEveryRowEnd) {
  ScreenFixture f(22, 13);
  const std::vector<std::int16_t>& cells = f.calc.View().Cells();
  ASSERT_EQ(cells.size(), 287u);
  for (int i = 0; i < 286; ++i) {
    EXPECT_EQ(cells[i], i % 22 == 21 ? kLineEndMarker : kBlank) << i;
  }
  EXPECT_EQ(cells[286], 0);
}

TEST(BoardTest, TypedCharactersGoInAtTheCursorAndMoveIt) {
  BoardFixture f(5, 3);
  f.drawing.PrintText(u"abc");
  EXPECT_EQ(f.BoardRows(), (Rows{u"abc ¶", u"    ¶", u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 3);
  EXPECT_EQ(f.CursorCell(), 3);
}

TEST(BoardTest, TypingInTheLastColumnJoinsTheRowToTheNext) {
  BoardFixture f(5, 3);
  f.drawing.PrintText(u"abcdef");
  EXPECT_EQ(f.BoardRows(), (Rows{u"abcde", u"f   ¶", u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 6);
}

TEST(BoardTest, TypingIntoTheLastCellScrollsAndKeepsTheCharacter) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶"});
  f.board.SetLocate(14);
  f.drawing.PutChar(u'x');
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1¶", u"row2x", u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 10);
  EXPECT_EQ(f.CursorCell(), 10);
}

TEST(BoardTest, OnAOneRowGridTheLastCellAndNewLineClearTheRow) {
  BoardFixture f(5, 1);
  f.SetBoardRows({u"abcd¶"});
  f.board.SetLocate(4);
  f.drawing.PutChar(u'x');
  EXPECT_EQ(f.BoardRows(), (Rows{u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 0);

  f.SetBoardRows({u"abcd¶"});
  f.board.SetLocate(2);
  f.drawing.NewLine();
  EXPECT_EQ(f.BoardRows(), (Rows{u"    ¶"}));
  EXPECT_EQ(f.board.Locate(), 0);
}

TEST(BoardTest, NewLineMovesToTheNextRowWithoutWritingAMarker) {
  BoardFixture f(6, 10);
  f.board.SetCell(3 * 6 + 5, u'z');  // row 3 continues on row 4
  f.board.SetLocate(3 * 6 + 2);
  const std::vector<std::int16_t> before = f.board.Cells();
  f.drawing.NewLine();
  EXPECT_EQ(f.board.Locate(), 4 * 6);
  EXPECT_EQ(f.CursorCell(), 4 * 6);
  EXPECT_EQ(f.board.Cells(), before);
}

TEST(BoardTest, PrintTextWrapsAndScrollsAsOftenAsNeeded) {
  BoardFixture f(4, 2);
  f.drawing.PrintText(u"");
  EXPECT_EQ(f.board.Locate(), 0);
  f.board.SetLocate(4);  // the last row
  f.drawing.PrintText(u"abcdefghij");
  // Each full last row scrolls up; the text stays in order across the rows.
  EXPECT_EQ(f.BoardRows(), (Rows{u"efgh", u"ij ¶"}));
  EXPECT_EQ(f.board.Locate(), 6);
}

TEST(BoardTest, CellsAre8By14WithTheGlyphOneBelowTheTop) {
  ScreenFixture f(22, 13);
  EXPECT_EQ(f.host.cellGeometry, (CellGeometry{8, 14, 0, 1}));
}

TEST(BoardTest, DrawCellDrawsItsCodeAtItsColumnAndRow) {
  BoardFixture f(22, 13);
  f.board.SetCell(23, u'q');
  f.host.ForgetDrawing();
  f.drawing.DrawCell(23);
  f.drawing.DrawCell(21);  // a marker goes as it is; the window shows it blank
  f.drawing.DrawCell(20);
  EXPECT_EQ(f.host.drawnCells, (std::vector<DrawnCell>{{1, 1, u'q'}, {21, 0, 13}, {20, 0, 32}}));
}

TEST(BoardTest, RedrawBoardDrawsEveryCellOnceInOrder) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"ab  ¶", u"cdefg", u"h   ¶"});
  f.host.ForgetDrawing();
  f.drawing.RedrawBoard();
  std::vector<DrawnCell> expected;
  for (int i = 0; i < 15; ++i)
    expected.push_back({i % 5, i / 5, f.board.Cell(i)});
  EXPECT_EQ(f.host.drawnCells, expected);
}

TEST(BoardTest, ScrollingMovesTheRowsUpAndThenRedrawsEveryCell) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶"});
  f.host.calls.clear();
  f.drawing.ScrollUp();
  EXPECT_EQ(f.host.calls,
            (std::vector<std::string>{"MoveRowsUp 5x3 by 1", "DrawCells 0,0 x5", "DrawCells 0,1 x5",
                                      "DrawCells 0,2 x5", "MoveCursorBlock 0,28"}));
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1¶", u"row2¶", u"    ¶"}));
}

TEST(BoardTest, TheLabelShowsTheCursorIndexNotTheDrawnCell) {
  BoardFixture f(22, 13);
  f.board.SetLocate(5);
  f.drawing.PutChar(u'a');
  EXPECT_EQ(f.debugWindow.LabLocate(), u"5");
  EXPECT_EQ(f.board.Locate(), 6);
  const int changes = f.debugHost.changes;
  f.drawing.RedrawBoard();
  EXPECT_EQ(f.debugWindow.LabLocate(), u"6");
  EXPECT_EQ(f.debugHost.changes - changes, 286);
}

TEST(BoardTest, TypingACharacterDrawsOnlyItsCell) {
  BoardFixture f(22, 13);
  f.board.SetLocate(30);
  f.host.ForgetDrawing();
  f.drawing.PutChar(u'7');
  EXPECT_EQ(f.host.drawnCells, (std::vector<DrawnCell>{{8, 1, u'7'}}));
}

}  // namespace
}  // namespace kalvoro
