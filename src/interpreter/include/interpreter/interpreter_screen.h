// The screen the line interpreter writes on: the board's cells, their drawing, the cursor block,
// the window's behaviour (its timer) and the client image (for a clear screen).
#pragma once

#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"
#include "screen/cursor.h"
#include "screen/window_host.h"

namespace kalvoro {

struct InterpreterScreen {
  Board& cells;
  modBoard& board;
  modCursor& cursor;
  frmCalc& form;
  CellCanvas& canvas;
};

}  // namespace kalvoro
