#include "screen/cursor.h"

namespace kalvoro {

void modCursor::MoveCursor(int index) {
  window_.MoveCursorBlock((index % screen_.Columns()) * screen_.CellWidth(),
                          (index / screen_.Columns()) * screen_.CellHeight());
}

void modCursor::BlinkTick() {
  if (screen_.ResultShown() != 0) {
    window_.SetCursorBlockVisible(false);
  } else {
    window_.SetCursorBlockVisible(!window_.CursorBlockVisible());
  }
}

}  // namespace kalvoro
