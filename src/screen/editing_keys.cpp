#include "screen/editing_keys.h"

namespace kalvoro {

void EditingKeys::KeyDown(std::int16_t keyCode) {
  const int locate = screen_.locate;
  const int width = screen_.bWidth;
  switch (keyCode) {
    case kKeyRight:
      if (locate != screen_.CellCount() - 1) MoveTo(locate + 1);
      break;
    case kKeyLeft:
      if (locate != 0) MoveTo(locate - 1);
      break;
    case kKeyUp:
      if (locate >= width) MoveTo(locate - width);
      break;
    case kKeyDown:
      if (locate <= (screen_.bHeight - 1) * width - 1) MoveTo(locate + width);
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
  screen_.locate = To16(index);
  cursor_.MoveCursor(screen_.locate);
  screen_.resultShown = 0;
  cursor_.SetBlockVisible(true);
}

void EditingKeys::InsertBlank() {
  const int locate = screen_.locate;
  if (screen_.At(locate) == kLineEnd) return;
  int lineEnd = locate + 1;
  while (screen_.At(lineEnd) != kLineEnd)
    ++lineEnd;
  // A line whose last cell is taken has no room: nothing is pushed off its end.
  if (screen_.At(lineEnd - 1) != kBlank) return;
  for (int k = lineEnd - 1; k >= locate + 1; --k)
    screen_.At(k) = screen_.At(k - 1);
  screen_.At(locate) = kBlank;
  board_.RedrawBoard();
}

void EditingKeys::DeleteCharacter() {
  const int locate = screen_.locate;
  if (screen_.At(locate) == kLineEnd) return;
  int k = locate + 1;
  for (; screen_.At(k) != kLineEnd; ++k)
    screen_.At(k - 1) = screen_.At(k);
  screen_.At(k - 1) = kBlank;
  board_.RedrawBoard();
}

}  // namespace kalvoro
