#include "screen/board.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

TEST(BoardTest, AFreshBoardHasAMarkerAtEveryRowEnd) {
  ScreenFixture f(22, 13);
  const ScreenState& screen = f.calc.screen;
  ASSERT_EQ(screen.board.size(), 287u);
  for (int i = 0; i < 286; ++i) {
    EXPECT_EQ(screen.board[i], i % 22 == 21 ? 13 : 32) << i;
  }
  EXPECT_EQ(screen.board[286], 0);
}

TEST(BoardTest, TypedCharactersGoInAtTheCursorAndMoveIt) {
  ScreenFixture f(5, 3);
  f.calc.board.PrintText(u"abc");
  EXPECT_EQ(f.BoardRows(), (Rows{u"abc ¶", u"    ¶", u"    ¶"}));
  EXPECT_EQ(f.calc.screen.locate, 3);
  EXPECT_EQ(f.CursorCell(), 3);
}

TEST(BoardTest, TypingInTheLastColumnJoinsTheRowToTheNext) {
  ScreenFixture f(5, 3);
  f.calc.board.PrintText(u"abcdef");
  EXPECT_EQ(f.BoardRows(), (Rows{u"abcde", u"f   ¶", u"    ¶"}));
  EXPECT_EQ(f.calc.screen.locate, 6);
}

TEST(BoardTest, TypingIntoTheLastCellScrollsAndKeepsTheCharacter) {
  ScreenFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶"});
  f.calc.screen.locate = 14;
  f.calc.board.PutChar(u'x');
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1¶", u"row2x", u"    ¶"}));
  EXPECT_EQ(f.calc.screen.locate, 10);
  EXPECT_EQ(f.CursorCell(), 10);
}

TEST(BoardTest, OnAOneRowGridTheLastCellAndNewLineClearTheRow) {
  ScreenFixture f(5, 1);
  f.SetBoardRows({u"abcd¶"});
  f.calc.screen.locate = 4;
  f.calc.board.PutChar(u'x');
  EXPECT_EQ(f.BoardRows(), (Rows{u"    ¶"}));
  EXPECT_EQ(f.calc.screen.locate, 0);

  f.SetBoardRows({u"abcd¶"});
  f.calc.screen.locate = 2;
  f.calc.board.NewLine();
  EXPECT_EQ(f.BoardRows(), (Rows{u"    ¶"}));
  EXPECT_EQ(f.calc.screen.locate, 0);
}

TEST(BoardTest, NewLineMovesToTheNextRowWithoutWritingAMarker) {
  ScreenFixture f(6, 10);
  f.calc.screen.board[3 * 6 + 5] = u'z';  // row 3 continues on row 4
  f.calc.screen.locate = 3 * 6 + 2;
  const std::vector<std::int16_t> before = f.calc.screen.board;
  f.calc.board.NewLine();
  EXPECT_EQ(f.calc.screen.locate, 4 * 6);
  EXPECT_EQ(f.CursorCell(), 4 * 6);
  EXPECT_EQ(f.calc.screen.board, before);
}

TEST(BoardTest, PrintTextWrapsAndScrollsAsOftenAsNeeded) {
  ScreenFixture f(4, 2);
  f.calc.board.PrintText(u"");
  EXPECT_EQ(f.calc.screen.locate, 0);
  f.calc.screen.locate = 4;  // the last row
  f.calc.board.PrintText(u"abcdefghij");
  // Each full last row scrolls up; the text stays in order across the rows.
  EXPECT_EQ(f.BoardRows(), (Rows{u"efgh", u"ij ¶"}));
  EXPECT_EQ(f.calc.screen.locate, 6);
}

TEST(BoardTest, CellsAre8By14WithTheGlyphOneBelowTheTop) {
  ScreenFixture f(22, 13);
  EXPECT_EQ(f.host.cellGeometry, (CellGeometry{8, 14, 0, 1}));
}

TEST(BoardTest, DrawCellDrawsItsCodeAtItsColumnAndRow) {
  ScreenFixture f(22, 13);
  f.calc.screen.board[23] = u'q';
  f.host.ForgetDrawing();
  f.calc.board.DrawCell(23);
  f.calc.board.DrawCell(21);  // a marker goes as it is; the window shows it blank
  f.calc.board.DrawCell(20);
  EXPECT_EQ(f.host.drawnCells, (std::vector<DrawnCell>{{1, 1, u'q'}, {21, 0, 13}, {20, 0, 32}}));
}

TEST(BoardTest, RedrawBoardDrawsEveryCellOnceInOrder) {
  ScreenFixture f(5, 3);
  f.SetBoardRows({u"ab  ¶", u"cdefg", u"h   ¶"});
  f.host.ForgetDrawing();
  f.calc.board.RedrawBoard();
  std::vector<DrawnCell> expected;
  for (int i = 0; i < 15; ++i)
    expected.push_back({i % 5, i / 5, f.calc.screen.board[static_cast<std::size_t>(i)]});
  EXPECT_EQ(f.host.drawnCells, expected);
}

TEST(BoardTest, ScrollingMovesTheRowsUpAndThenRedrawsEveryCell) {
  ScreenFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1¶", u"row2¶"});
  f.host.calls.clear();
  f.calc.board.ScrollUp();
  EXPECT_EQ(f.host.calls,
            (std::vector<std::string>{"MoveRowsUp 5x3 by 1", "DrawCells 0,0 x5", "DrawCells 0,1 x5",
                                      "DrawCells 0,2 x5", "MoveCursorBlock 0,28"}));
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1¶", u"row2¶", u"    ¶"}));
}

TEST(BoardTest, TheLabelShowsTheCursorIndexNotTheDrawnCell) {
  ScreenFixture f(22, 13);
  f.calc.screen.locate = 5;
  f.calc.board.PutChar(u'a');
  EXPECT_EQ(f.calc.debugWindow.LabLocate(), u"5");
  EXPECT_EQ(f.calc.screen.locate, 6);
  const int changes = f.debugHost.changes;
  f.calc.board.RedrawBoard();
  EXPECT_EQ(f.calc.debugWindow.LabLocate(), u"6");
  EXPECT_EQ(f.debugHost.changes - changes, 286);
}

TEST(BoardTest, TypingACharacterDrawsOnlyItsCell) {
  ScreenFixture f(22, 13);
  f.calc.screen.locate = 30;
  f.host.ForgetDrawing();
  f.calc.board.PutChar(u'7');
  EXPECT_EQ(f.host.drawnCells, (std::vector<DrawnCell>{{8, 1, u'7'}}));
}

TEST(BoardTest, AnIndexOffTheBoardIsARuntimeError) {
  ScreenFixture f(5, 3);
  f.calc.screen.locate = 20;
  EXPECT_THROW(f.calc.board.PutChar(u'a'), RuntimeError);
}

}  // namespace
}  // namespace kalvoro
