#include "screen/cursor.h"

namespace kalvoro {

void modCursor::MoveCursor(int index) {
  left_ = (index % screen_.bWidth) * screen_.cellWidth;
  top_ = (index / screen_.bWidth) * screen_.cellHeight;
  window_.MoveCursorBlock(left_, top_);
}

void modCursor::BlinkTick() {
  SetBlockVisible(screen_.resultShown == 0 && !visible_);
}

void modCursor::SetBlockVisible(bool visible) {
  visible_ = visible;
  window_.SetCursorBlockVisible(visible);
}

}  // namespace kalvoro
