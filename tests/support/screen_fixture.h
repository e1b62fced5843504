// A loaded calculator on a fake window, with the board readable and writable as rows of text:
// "¶" stands for the line-end marker 13.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter/calculator.h"
#include "support/fake_window_host.h"

namespace kalvoro {

using Rows = std::vector<std::u16string>;

inline constexpr char16_t kMarkerGlyph = u'¶';

class ScreenFixture {
 public:
  // A grid of `columns` x `rows` cells.
  ScreenFixture(int columns, int rows) : host(columns * 8, rows * 14) { calc.Load(); }

  Rows BoardRows() const {
    Rows rows;
    const ScreenState& screen = calc.screen;
    for (int r = 0; r < screen.bHeight; ++r) {
      std::u16string row;
      for (int c = 0; c < screen.bWidth; ++c) {
        const std::int16_t code = screen.board[static_cast<std::size_t>(r * screen.bWidth + c)];
        row += code == 13 ? kMarkerGlyph : static_cast<char16_t>(code);
      }
      rows.push_back(row);
    }
    return rows;
  }

  void SetBoardRows(const Rows& rows) {
    ScreenState& screen = calc.screen;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(screen.bHeight));
    for (int r = 0; r < screen.bHeight; ++r) {
      ASSERT_EQ(rows[r].size(), static_cast<std::size_t>(screen.bWidth));
      for (int c = 0; c < screen.bWidth; ++c) {
        const char16_t ch = rows[r][c];
        screen.board[static_cast<std::size_t>(r * screen.bWidth + c)] =
            ch == kMarkerGlyph ? 13 : static_cast<std::int16_t>(ch);
      }
    }
  }

  // Cursor index from the block's pixel position.
  int CursorCell() const { return host.cursorTop / 14 * calc.screen.bWidth + host.cursorLeft / 8; }

  FakeWindowHost host;
  FakeDebugWindowHost debugHost;
  Calculator calc{host, debugHost};
};

}  // namespace kalvoro
