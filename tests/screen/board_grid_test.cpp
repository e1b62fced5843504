#include "screen/board_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/expect_error.h"
#include "support/screen_fixture.h"

namespace kalvoro {
namespace {

TEST(BoardGridTest, AllocateLaysOutBlankRowsAndPutsTheCursorOnCellZero) {
  Board board;
  board.Allocate(5, 3);
  board.SetLocate(7);
  board.Allocate(4, 2);
  EXPECT_EQ(board.Locate(), 0);
  EXPECT_EQ(CellCodes(board.Cells()),
            (std::vector<std::int16_t>{32, 32, 32, 13, 32, 32, 32, 13, 0}));
  EXPECT_EQ(board.InvariantViolation(), std::nullopt);
}

TEST(BoardGridTest, AnIndexOffTheBoardIsARuntimeError) {
  Board board;
  board.Allocate(5, 3);
  // Element N can be read, but it is no cell.
  EXPECT_EQ(board.Cell(15), 0);
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.Cell(16); });
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.Cell(-1); });
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.SetCell(15, u'a'); });
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.FillCells(13, 3, u'a'); });
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.FillCells(-1, 2, u'a'); });
  EXPECT_EQ(board.Cell(13), kBlank);
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.SetLocate(15); });
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { board.SetLocate(-1); });
  ExpectError(ErrorNumber::Overflow, [&] { board.SetLocate(40000); });
  EXPECT_EQ(board.Locate(), 0);
  EXPECT_EQ(board.InvariantViolation(), std::nullopt);
}

TEST(BoardGridTest, InvariantViolationNamesTheBrokenRule) {
  struct Case {
    Rows rows;
    std::string violation;  // "" for a whole board
  };
  const Case cases[] = {
      {{u"ab  ¶", u"cdefg", u"h   ¶"}, ""},
      {{u"ab¶ ¶", u"    ¶", u"    ¶"}, "a marker inside a row at 2"},
      {{u"    ¶", u"    ¶", u"    x"}, "the last cell holds no marker"},
  };
  for (const Case& c : cases) {
    Board board;
    board.Allocate(5, 3);
    PresetRows(board, c.rows);
    EXPECT_EQ(board.InvariantViolation().value_or(""), c.violation);
  }
  EXPECT_EQ(Board().InvariantViolation(), "no cells");
}

TEST(BoardGridTest, ScrollRowsUpBringsInABlankLastRow) {
  BoardFixture f(5, 3);
  f.SetBoardRows({u"row0¶", u"row1x", u"row2x"});
  f.board.ScrollRowsUp();
  EXPECT_EQ(f.BoardRows(), (Rows{u"row1x", u"row2x", u"    ¶"}));
}

// A selection ends when the board's revision moves, so a scroll moves it only when a cell
// changed, on one row as on many.
TEST(BoardGridTest, ScrollRowsUpCountsARevisionOnlyWhenACellChanged) {
  for (const int rows : {1, 3}) {
    Board board;
    board.Allocate(5, rows);
    const std::uint64_t blank = board.Revision();
    board.ScrollRowsUp();
    EXPECT_EQ(board.Revision(), blank) << rows;
    board.SetCell(rows * 5 - 2, u'x');
    const std::uint64_t written = board.Revision();
    board.ScrollRowsUp();
    EXPECT_NE(board.Revision(), written) << rows;
    EXPECT_EQ(board.Cell(rows * 5 - 2), kBlank) << rows;
    EXPECT_EQ(board.InvariantViolation(), std::nullopt) << rows;
  }
}

std::vector<int> RowRevisions(const Board& board) {
  std::vector<int> revisions;
  for (int row = 0; row < board.Rows(); ++row)
    revisions.push_back(static_cast<int>(board.RowRevision(row)));
  return revisions;
}

// The rest of a logical line moves, across rows too; only the rows whose cells changed get a
// new revision.
TEST(BoardGridTest, OpeningAndClosingUpMoveTheRestOfTheLine) {
  struct Case {
    const char* name;
    bool open;  // OpenBlankAt, else CloseUpAt
    int index;
    Rows before;
    bool done;
    Rows after;
    std::vector<bool> rowsChanged;
  };
  const Rows wrapped = {u"abcde", u"fg  ¶", u"xy  ¶"};
  const std::vector<Case> cases = {
      {"open across two rows",
       true,
       2,
       wrapped,
       true,
       {u"ab cd", u"efg ¶", u"xy  ¶"},
       {true, true, false}},
      {"open on the second row",
       true,
       6,
       wrapped,
       true,
       {u"abcde", u"f g ¶", u"xy  ¶"},
       {false, true, false}},
      {"open a full line",
       true,
       2,
       {u"abcde", u"fghi¶", u"xy  ¶"},
       false,
       {u"abcde", u"fghi¶", u"xy  ¶"},
       {false, false, false}},
      {"open on a marker", true, 9, wrapped, false, wrapped, {false, false, false}},
      {"close across two rows",
       false,
       1,
       wrapped,
       true,
       {u"acdef", u"g   ¶", u"xy  ¶"},
       {true, true, false}},
      {"close among the blanks", false, 7, wrapped, true, wrapped, {false, false, false}},
      {"close on a marker", false, 14, wrapped, false, wrapped, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardFixture f(5, 3);
    f.SetBoardRows(c.before);
    const std::vector<int> before = RowRevisions(f.board);
    EXPECT_EQ(c.open ? f.board.OpenBlankAt(c.index) : f.board.CloseUpAt(c.index), c.done);
    EXPECT_EQ(f.BoardRows(), c.after);
    const std::vector<int> after = RowRevisions(f.board);
    for (int row = 0; row < 3; ++row)
      EXPECT_EQ(after[row] != before[row], c.rowsChanged[row]) << row;
  }
}

// While the last cell holds a code, before the scroll it brings, a line has no end: opening
// fails with nothing changed, closing up pulls the codes left to the array's end first.
TEST(BoardGridTest, ALineWithoutAnEndIsAnErrorWhenOpenedOrClosedUp) {
  BoardFixture f(5, 2);
  f.SetBoardRows({u"ab  ¶", u"cd  x"});
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { (void)f.board.OpenBlankAt(6); });
  EXPECT_EQ(f.BoardRows(), (Rows{u"ab  ¶", u"cd  x"}));
  ExpectError(ErrorNumber::SubscriptOutOfRange, [&] { (void)f.board.CloseUpAt(6); });
  EXPECT_EQ(CellCodes(f.board.Cells()),
            (std::vector<std::int16_t>{u'a', u'b', 32, 32, 13, u'c', 32, 32, u'x', 0, 0}));
}

// A scroll takes each row's revision up with it and gives the new last row one never seen.
TEST(BoardGridTest, RowRevisionsMoveUpWithTheRows) {
  Board board;
  board.Allocate(5, 3);
  const std::vector<int> before = RowRevisions(board);
  board.ScrollRowsUp();
  const std::vector<int> after = RowRevisions(board);
  EXPECT_EQ(after[0], before[1]);
  EXPECT_EQ(after[1], before[2]);
  EXPECT_GT(after[2], *std::max_element(before.begin(), before.end()));
  // A new grid is new in every row, even with the same cells.
  board.Allocate(5, 3);
  for (const int revision : RowRevisions(board))
    EXPECT_GT(revision, after[2]);
}

}  // namespace
}  // namespace kalvoro
