// A loaded calculator on a fake window, or the screen layer alone on one, with the board
// readable and writable as rows of text: "¶" stands for the line-end marker 13.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"
#include "support/fake_window_host.h"

namespace kalvoro {

using Rows = std::vector<std::u16string>;

inline constexpr char16_t kMarkerGlyph = u'¶';

// The board's codes as a vector, to compare and print.
inline std::vector<std::int16_t> CellCodes(std::span<const std::int16_t> cells) {
  return {cells.begin(), cells.end()};
}

inline Rows RowsOf(std::span<const std::int16_t> cells, int columns, int rows) {
  Rows text;
  for (int r = 0; r < rows; ++r) {
    std::u16string row;
    for (int c = 0; c < columns; ++c) {
      const std::int16_t code = cells[static_cast<std::size_t>(r * columns + c)];
      row += code == kLineEndMarker ? kMarkerGlyph : static_cast<char16_t>(code);
    }
    text.push_back(row);
  }
  return text;
}

inline void PresetRows(Board& board, const Rows& rows) {
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(board.Rows()));
  for (int r = 0; r < board.Rows(); ++r) {
    ASSERT_EQ(rows[r].size(), static_cast<std::size_t>(board.Columns()));
    for (int c = 0; c < board.Columns(); ++c) {
      const char16_t ch = rows[r][c];
      board.SetCell(r * board.Columns() + c,
                    ch == kMarkerGlyph ? kLineEndMarker : static_cast<std::int16_t>(ch));
    }
  }
}

// Cursor index from the block's pixel position.
inline int CursorCellOf(const FakeWindowHost& host, int columns) {
  return host.cursorTop / 14 * columns + host.cursorLeft / 8;
}

class ScreenFixture {
 public:
  // A grid of `columns` x `rows` cells.
  ScreenFixture(int columns, int rows) : host(columns * 8, rows * 14) { calc.Load(); }

  Rows BoardRows() const {
    const CalculatorView view = calc.View();
    return RowsOf(view.Cells(), view.Columns(), view.Rows());
  }
  // Through the calculator's testing entry to its board, as no sequence of keys could.
  void SetBoardRows(const Rows& rows) { PresetRows(calc.BoardForTesting(), rows); }
  Board& PresetBoard() { return calc.BoardForTesting(); }

  int CursorCell() const { return CursorCellOf(host, calc.View().Columns()); }

  FakeWindowHost host;
  FakeDebugWindowHost debugHost;
  Calculator calc{host, debugHost};
};

// The board with its drawing and cursor block on a fake window, laid out as the window's Load
// lays it out, with no calculator around it.
class BoardFixture {
 public:
  BoardFixture(int columns, int rows) {
    board.SetCellGeometry(8, 14, 0, 1);
    board.Allocate(columns, rows);
  }

  Rows BoardRows() const { return RowsOf(board.Cells(), board.Columns(), board.Rows()); }
  void SetBoardRows(const Rows& rows) { PresetRows(board, rows); }
  int CursorCell() const { return CursorCellOf(host, board.Columns()); }

  FakeWindowHost host;
  FakeDebugWindowHost debugHost;
  watch debugWindow{debugHost};
  Board board;
  modCursor cursor{board, host};
  modBoard drawing{board, host, debugWindow, cursor};
};

}  // namespace kalvoro
