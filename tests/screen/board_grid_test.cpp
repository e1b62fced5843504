#include "screen/board_grid.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(board.Cells(), (std::vector<std::int16_t>{32, 32, 32, 13, 32, 32, 32, 13, 0}));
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

}  // namespace
}  // namespace kalvoro
