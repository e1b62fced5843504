/*
 * Converts cell indices to block pixels and remembers what it tells the window.
 */
#include "screen/cursor.h"

namespace kalvoro {

void modCursor::MoveCursor(int index) {
  // With 10 columns of 8 x 14 cells, index 23 lands at (24, 28).
  left_ = (index % screen_.Columns()) * screen_.CellWidth();
  top_ = (index / screen_.Columns()) * screen_.CellHeight();
  window_.MoveCursorBlock(left_, top_);
}

void modCursor::BlinkTick() {
  SetBlockVisible(screen_.ResultShown() == 0 && !visible_);
}

void modCursor::SetBlockVisible(bool visible) {
  visible_ = visible;
  window_.SetCursorBlockVisible(visible);
}

}  // namespace kalvoro
