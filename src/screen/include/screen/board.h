// The board's operations: writing characters, breaking lines, scrolling, and drawing cells into
// the window's client image.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "debugwin/watch.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"
#include "screen/window_host.h"

namespace kalvoro {

class modBoard {
 public:
  modBoard(Board& screen, CellCanvas& window, watch& debug, modCursor& cursor)
      : screen_(screen), window_(window), debug_(debug), cursor_(cursor) {}

  // Every row blank with the line-end marker in its last column; moves and draws nothing.
  void ClearBoard();
  // Writes one code at the cursor, draws it and moves on, scrolling at the end of the grid.
  void PutChar(std::int16_t code);
  void PrintText(std::u16string_view text);
  // The same as `count` PutChar(kBlank) calls. A run inside the cursor's row that stops short of
  // the grid's last cell is drawn as one run and moves the block once.
  void PutBlanks(int count);
  // To the first cell of the next row, scrolling on the last row. Writes no marker.
  void NewLine();
  void ScrollUp();

  // Draws one cell, then shows the cursor index in the debug window's label.
  void DrawCell(int index);
  // Brings the window's picture to the board's cells, a row at a time: every row, or only the
  // rows that changed since the last redraw or whose drawing the window no longer holds (see
  // CellCanvas::RowDrawingEpochs). The label is written once for each cell, drawn or not, as
  // DrawCell does.
  void RedrawBoard();

 private:
  Board& screen_;
  CellCanvas& window_;
  watch& debug_;
  modCursor& cursor_;
  void DrawRun(int index, int count);
  void DrawRow(int row, std::size_t at, bool kept, std::span<const std::uint64_t> epochs);

  // What the window shows, row by row in rings from `drawnTop_` that turn at a scroll: each
  // row's revision when it was drawn, the window's epoch of the row's drawing it holds for (0
  // for none), and its codes then. Cells drawn between redraws update the codes but not the
  // row's revision, so the next redraw still compares that row.
  std::size_t Ring(std::size_t row) const {
    const std::size_t at = drawnTop_ + row;
    return at < drawnCodes_.size() ? at : at - drawnCodes_.size();
  }
  std::vector<std::uint64_t> drawnRevisions_;
  std::vector<std::uint64_t> drawnEpochs_;
  std::vector<std::vector<std::int16_t>> drawnCodes_;
  std::size_t drawnTop_ = 0;
};

}  // namespace kalvoro
