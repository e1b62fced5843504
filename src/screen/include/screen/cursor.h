// The cursor block over the grid and its blink.
#pragma once

#include <cstdint>

#include "screen/board_grid.h"
#include "screen/window_host.h"

namespace kalvoro {

class modCursor {
 public:
  modCursor(Board& screen, WindowHost& window) : screen_(screen), window_(window) {}

  // Places the block over a cell; its visibility stays as it is.
  void MoveCursor(int index);
  // Timer1's tick: keeps the block hidden while a result shows, else toggles it.
  void BlinkTick();

 private:
  Board& screen_;
  WindowHost& window_;
};

}  // namespace kalvoro
