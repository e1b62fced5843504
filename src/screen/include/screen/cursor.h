// The cursor block over the grid and its blink.
#pragma once

#include <cstdint>

#include "screen/board_grid.h"
#include "screen/window_host.h"

namespace kalvoro {

class modCursor {
 public:
  modCursor(Board& screen, WindowOverlays& window) : screen_(screen), window_(window) {}

  // Places the block over a cell; its visibility stays as it is.
  void MoveCursor(int index);
  // Timer1's tick: keeps the block hidden while a result shows, else toggles it.
  void BlinkTick();
  void SetBlockVisible(bool visible);

  // The block as last set: the window is never asked back.
  bool BlockVisible() const { return visible_; }
  int BlockLeft() const { return left_; }
  int BlockTop() const { return top_; }

 private:
  Board& screen_;
  WindowOverlays& window_;
  // As a window's block starts.
  bool visible_ = true;
  int left_ = 0;
  int top_ = 0;
};

}  // namespace kalvoro
