#include "screen/board_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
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
  struct Case {
    const char* name;
    int rows;
    std::function<void(Board&)> setUp;  // on a cleared board of 5 columns
    bool changes;
  };
  const auto nothing = [](Board&) {};
  const auto beforeTheLastCell = [](Board& b) { b.SetCell(b.CellCount() - 2, u'x'); };
  const auto inTheLastCell = [](Board& b) { b.SetCell(b.CellCount() - 1, u'x'); };
  const auto writtenAndBlanked = [](Board& b) {
    b.SetCell(2, u'x');
    b.SetCell(2, kBlank);
  };
  const auto markerTaken = [](Board& b) { b.SetCell(4, kBlank); };
  const auto closedUpToBlanks = [](Board& b) {
    b.SetCell(0, u'x');
    EXPECT_TRUE(b.CloseUpAt(0));
  };
  // The code in a row's last column goes, and a blank, not the marker, takes its place.
  const auto closedUpOntoARowsEnd = [](Board& b) {
    b.SetCell(4, u'x');
    EXPECT_TRUE(b.CloseUpAt(4));
  };
  const auto opened = [](Board& b) {
    b.SetCell(0, u'x');
    EXPECT_TRUE(b.OpenBlankAt(0));
  };
  // The code on the top row leaves with it; one on the last row moves up.
  const auto scrolledOff = [](Board& b) {
    b.SetCell(0, u'x');
    b.ScrollRowsUp();
  };
  const auto movedUp = [](Board& b) {
    b.SetCell(b.CellCount() - 5, u'x');
    b.ScrollRowsUp();
  };
  const Case cases[] = {
      {"a cleared board", 1, nothing, false},
      {"a cleared board", 3, nothing, false},
      {"a code before the last cell", 1, beforeTheLastCell, true},
      {"a code before the last cell", 3, beforeTheLastCell, true},
      {"a code in the last cell", 3, inTheLastCell, true},
      {"a code written and blanked again", 3, writtenAndBlanked, false},
      {"a row's marker taken away", 3, markerTaken, true},
      {"a line closed up to blanks", 3, closedUpToBlanks, false},
      {"a line closed up onto a row's end", 3, closedUpOntoARowsEnd, true},
      {"a line opened", 3, opened, true},
      {"the only code scrolled off", 3, scrolledOff, false},
      {"a code moved up", 3, movedUp, true},
      {"a code moved up off the only row", 1, movedUp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " on " << c.rows << " rows");
    Board board;
    board.Allocate(5, c.rows);
    c.setUp(board);
    const std::vector<std::int16_t> before = CellCodes(board.Cells());
    const std::uint64_t revision = board.Revision();
    board.ScrollRowsUp();
    EXPECT_EQ(board.Revision() != revision, c.changes);
    EXPECT_EQ(CellCodes(board.Cells()) != before, c.changes);
    EXPECT_EQ(board.Cell(c.rows * 5 - 2), kBlank);
    EXPECT_EQ(board.InvariantViolation(), std::nullopt);
  }
}

// Plain rows that move up: what a board's cells and row revisions must stay, however it
// keeps them.
class PlainRows {
 public:
  explicit PlainRows(const Board& board)
      : columns_(static_cast<std::size_t>(board.Columns())),
        cells_(board.Cells().begin(), board.Cells().end() - 1) {
    for (int row = 0; row < board.Rows(); ++row)
      revisions_.push_back(board.RowRevision(row));
    newest_ = *std::max_element(revisions_.begin(), revisions_.end());
  }

  // SetCell on both; the row's revision must be a new one exactly when the cell changed.
  void SetCell(Board& board, int index, std::int16_t code) {
    const auto at = static_cast<std::size_t>(index);
    const std::size_t row = at / columns_;
    board.SetCell(index, code);
    const std::uint64_t revision = board.RowRevision(static_cast<int>(row));
    if (cells_[at] == code) {
      EXPECT_EQ(revision, revisions_[row]) << index;
    } else {
      EXPECT_GT(revision, newest_) << index;
      newest_ = revisions_[row] = revision;
    }
    cells_[at] = code;
  }

  // ScrollRowsUp on both; the new last row's revision must be one never seen.
  void ScrollRowsUp(Board& board) {
    cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(columns_));
    cells_.insert(cells_.end(), columns_ - 1, kBlank);
    cells_.push_back(kLineEndMarker);
    board.ScrollRowsUp();
    revisions_.pop_front();
    revisions_.push_back(board.RowRevision(board.Rows() - 1));
    EXPECT_GT(revisions_.back(), newest_);
    newest_ = revisions_.back();
  }

  // The cheap checks, for every scroll: the top and bottom rows, element N and the revisions
  // of both rows.
  void ExpectEnds(const Board& board) const {
    const std::span<const std::int16_t> cells = board.Cells();
    ASSERT_EQ(cells.size(), cells_.size() + 1);
    EXPECT_EQ(cells.back(), 0);
    EXPECT_TRUE(std::equal(cells.begin(), cells.begin() + Width(), cells_.begin()));
    EXPECT_TRUE(std::equal(cells.end() - 1 - Width(), cells.end() - 1, cells_.end() - Width()));
    EXPECT_EQ(board.RowRevision(0), revisions_.front());
    EXPECT_EQ(board.RowRevision(board.Rows() - 1), revisions_.back());
  }

  void ExpectAll(const Board& board) const {
    EXPECT_EQ(CellCodes(board.Cells()), Codes());
    for (int row = 0; row < board.Rows(); ++row)
      EXPECT_EQ(board.RowRevision(row), revisions_[static_cast<std::size_t>(row)]) << row;
    EXPECT_EQ(board.InvariantViolation(), std::nullopt);
  }

  // All N + 1 codes, element N 0.
  std::vector<std::int16_t> Codes() const {
    std::vector<std::int16_t> codes(cells_.begin(), cells_.end());
    codes.push_back(0);
    return codes;
  }

 private:
  std::ptrdiff_t Width() const { return static_cast<std::ptrdiff_t>(columns_); }

  std::size_t columns_;
  std::deque<std::int16_t> cells_;
  std::deque<std::uint64_t> revisions_;
  std::uint64_t newest_ = 0;
};

// `scrolls` scrolls of the board beside plain rows, with a few cells written before each of
// the first `writing` of them (the last cell among them now and then, as typing there does).
// Every cell is compared now and then, and after the last scroll.
void ScrollBesidePlainRows(Board& board, int scrolls, int writing) {
  PlainRows plain(board);
  const int cells = board.CellCount();
  const int columns = board.Columns();
  const int compareEvery = std::max(1, board.Rows() / 64);
  for (int s = 0; s < scrolls; ++s) {
    const auto letter = static_cast<std::int16_t>(u'a' + s % 26);
    if (s < writing) {
      plain.SetCell(board, (s * 7919) % cells, letter);
      plain.SetCell(board, cells - columns + s % columns, letter);
      if (s % 5 == 0) plain.SetCell(board, cells - 1, u'z');
    }
    const bool compareAll = s % compareEvery == 0 || s == scrolls - 1;
    const std::vector<std::int16_t> before =
        compareAll ? plain.Codes() : std::vector<std::int16_t>{};
    const std::uint64_t revision = board.Revision();
    plain.ScrollRowsUp(board);
    plain.ExpectEnds(board);
    if (compareAll) {
      plain.ExpectAll(board);
      EXPECT_EQ(board.Revision() != revision, plain.Codes() != before) << s;
    }
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "at scroll " << s;
      return;
    }
  }
}

// Many scrolls, on grids of one cell, one column, one row, a few between and the largest: the
// cells and revisions stay those of plain rows that move up, on a board written to and then on
// one left to scroll clear.
TEST(BoardGridTest, ManyScrollsKeepWhatPlainRowsMovingUpHold) {
  struct Grid {
    int columns;
    int rows;
  };
  const Grid grids[] = {{1, 1},    {1, 9},     {9, 1},     {5, 3},    {22, 13},
                        {237, 75}, {151, 217}, {1, 32767}, {32767, 1}};
  for (const Grid& g : grids) {
    SCOPED_TRACE(testing::Message() << g.columns << " x " << g.rows);
    Board board;
    board.Allocate(g.columns, g.rows);
    // Written through twice the rows and then scrolled clear through as many again, so that
    // any room the cells keep below the grid is used up more than once.
    ScrollBesidePlainRows(board, 3 * (g.rows + 1), 2 * (g.rows + 1));
    Board cleared;
    cleared.Allocate(g.columns, g.rows);
    EXPECT_EQ(CellCodes(board.Cells()), CellCodes(cleared.Cells()));
    const std::uint64_t revision = board.Revision();
    board.ScrollRowsUp();
    EXPECT_EQ(board.Revision(), revision);
  }
}

// After scrolls, Clear and Allocate leave what they leave on a new board, and scrolling goes on
// beside plain rows.
TEST(BoardGridTest, ClearAndAllocateAfterScrollsLeaveAFreshBoard) {
  const auto fresh = [](int columns, int rows) {
    Board board;
    board.Allocate(columns, rows);
    return CellCodes(board.Cells());
  };
  Board board;
  board.Allocate(4, 3);
  ScrollBesidePlainRows(board, 11, 11);
  board.Clear();
  EXPECT_EQ(CellCodes(board.Cells()), fresh(4, 3));
  EXPECT_EQ(board.InvariantViolation(), std::nullopt);
  const std::uint64_t cleared = board.Revision();
  board.ScrollRowsUp();
  EXPECT_EQ(board.Revision(), cleared);
  ScrollBesidePlainRows(board, 9, 9);

  struct Grid {
    int columns;
    int rows;
  };
  for (const Grid g : {Grid{4, 3}, Grid{3, 5}, Grid{7, 1}, Grid{1, 6}}) {
    SCOPED_TRACE(testing::Message() << g.columns << " x " << g.rows);
    board.SetLocate(board.CellCount() - 1);
    board.Allocate(g.columns, g.rows);
    EXPECT_EQ(CellCodes(board.Cells()), fresh(g.columns, g.rows));
    EXPECT_EQ(board.Locate(), 0);
    EXPECT_EQ(board.InvariantViolation(), std::nullopt);
    ScrollBesidePlainRows(board, 3 * g.rows + 4, 2 * g.rows + 2);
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
