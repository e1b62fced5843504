// The cursor block over the grid and its blink.
#pragma once

#include <cstdint>

#include "screen/window_host.h"
#include "screen/screen_state.h"

namespace kalvoro {

class modCursor {
 public:
  modCursor(ScreenState& screen, WindowHost& window) : screen_(screen), window_(window) {}

  // Places the block over a cell; its visibility stays as it is.
  void MoveCursor(int index);
  // Timer1's tick: keeps the block hidden while a result shows, else toggles it.
  void BlinkTick();

 private:
  ScreenState& screen_;
  WindowHost& window_;
};

}  // namespace kalvoro
