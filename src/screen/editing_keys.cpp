/*
 * Moves or edits at the board's cursor index; moves off the grid are ignored, and refused edits
 * redraw nothing.
 */
#include "screen/editing_keys.h"

namespace kalvoro {

void EditingKeys::KeyDown(std::int16_t keyCode) {
  const int locate = screen_.Locate();
  const int width = screen_.Columns();
  switch (keyCode) {
    case kKeyRight:
      // Stepping by index carries the cursor from a row's end to the next row's start.
      if (locate != screen_.CellCount() - 1) MoveTo(locate + 1);
      break;
    case kKeyLeft:
      if (locate != 0) MoveTo(locate - 1);
      break;
    case kKeyUp:
      if (locate >= width) MoveTo(locate - width);
      break;
    case kKeyDown:
      // With 10 columns and 3 rows, 19 is the last index that moves, to 29.
      if (locate <= (screen_.Rows() - 1) * width - 1) MoveTo(locate + width);
      break;
    case kKeyInsert:
      InsertBlank();
      break;
    case kKeyDelete:
      DeleteCharacter();
      break;
    default:
      break;
  }
}

void EditingKeys::MoveTo(int index) {
  screen_.SetLocate(index);
  cursor_.MoveCursor(screen_.Locate());
  // Cleared so that the next BlinkTick toggles the block instead of hiding it.
  screen_.SetResultShown(false);
  cursor_.SetBlockVisible(true);
}

void EditingKeys::InsertBlank() {
  if (screen_.OpenBlankAt(screen_.Locate())) board_.RedrawBoard();
}

void EditingKeys::DeleteCharacter() {
  if (screen_.CloseUpAt(screen_.Locate())) board_.RedrawBoard();
}

}  // namespace kalvoro
