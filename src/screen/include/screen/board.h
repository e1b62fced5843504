// The board's operations: writing characters, breaking lines, scrolling, and drawing cells into
// the window's client image.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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
  // Brings the window's picture to the board's cells, a row at a time: each row the window
  // does not hold at the row's revision is handed to it whole, and the window draws the cells
  // of it that it does not show (see CellCanvas::HeldRowRevisions). The board keeps no copy of
  // what the window shows. The label is written once for each cell, drawn or not, as DrawCell
  // does.
  void RedrawBoard();

 private:
  Board& screen_;
  CellCanvas& window_;
  watch& debug_;
  modCursor& cursor_;
  void DrawRun(int index, int count);
};

}  // namespace kalvoro
