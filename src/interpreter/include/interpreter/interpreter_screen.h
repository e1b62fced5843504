// The screen the line interpreter writes on: the board's cells, their drawing, the cursor block
// and the window around them.
#pragma once

#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"
#include "screen/window_host.h"

namespace kalvoro {

struct InterpreterScreen {
  Board& cells;
  modBoard& board;
  modCursor& cursor;
  WindowHost& window;
};

}  // namespace kalvoro
