#include "screen/cursor.h"

namespace kalvoro {

void modCursor::MoveCursor(int index) {
  window_.MoveCursorBlock((index % screen_.bWidth) * screen_.cellWidth,
                          (index / screen_.bWidth) * screen_.cellHeight);
}

void modCursor::BlinkTick() {
  if (screen_.resultShown != 0) {
    window_.SetCursorBlockVisible(false);
  } else {
    window_.SetCursorBlockVisible(!window_.CursorBlockVisible());
  }
}

}  // namespace kalvoro
