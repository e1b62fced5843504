#include "screen/board.h"

#include <charconv>
#include <string>

namespace kalvoro {
void modBoard::ClearBoard() {
  const int cells = screen_.CellCount();
  for (int k = 1; k <= cells; ++k) {
    screen_.At(k - 1) = (k % screen_.bWidth == 0) ? kLineEnd : kBlank;
  }
}

void modBoard::PutChar(std::int16_t code) {
  const int last = screen_.CellCount() - 1;
  if (screen_.locate == last) {
    // The character survives the scroll in the last column of the row above.
    screen_.At(screen_.locate) = code;
    ScrollUp();  // redraws everything, the written cell included
    screen_.locate = To16((screen_.bHeight - 1) * screen_.bWidth);
  } else {
    screen_.At(screen_.locate) = code;
    DrawCell(screen_.locate);
    screen_.locate = To16(screen_.locate + 1);
  }
  cursor_.MoveCursor(screen_.locate);
}

void modBoard::PrintText(std::u16string_view text) {
  for (char16_t c : text)
    PutChar(static_cast<std::int16_t>(c));
}

void modBoard::NewLine() {
  if (screen_.locate < (screen_.bHeight - 1) * screen_.bWidth) {
    screen_.locate = To16((screen_.locate / screen_.bWidth + 1) * screen_.bWidth);
    cursor_.MoveCursor(screen_.locate);
  } else {
    ScrollUp();
  }
}

void modBoard::ScrollUp() {
  const int cells = screen_.CellCount();
  const int width = screen_.bWidth;
  for (int i = width; i < cells; ++i)
    screen_.At(i - width) = screen_.At(i);
  for (int i = (screen_.bHeight - 1) * width; i < cells; ++i)
    screen_.At(i) = kBlank;
  screen_.At(cells - 1) = kLineEnd;
  RedrawBoard();
  SetLocate(0, screen_.bHeight - 1);
  cursor_.MoveCursor(screen_.locate);
}

void modBoard::SetLocate(int column, int row) {
  screen_.locate = To16(row * screen_.bWidth + column);
}

void modBoard::DrawCell(int index) {
  const int x = (index % screen_.bWidth) * screen_.cellWidth;
  const int y = (index / screen_.bWidth) * screen_.cellHeight;
  window_.FillBox(x, y, screen_.cellWidth, screen_.cellHeight);
  const int textX = x + screen_.textOffsetX;
  const int textY = y + screen_.textOffsetY;
  const std::int16_t code = screen_.At(index);
  if (code == kLineEnd) {
    // A marker cell shows empty: one blank in whatever colour is current.
    window_.DrawText(textX, textY, u" ");
  } else {
    window_.SetTextColor(TextColor::White);
    window_.DrawText(textX, textY, std::u16string(1, static_cast<char16_t>(code)));
  }
  // The label shows the cursor index, not the drawn cell.
  debug_.SetLabLocate(DecimalText(screen_.locate));
}

void modBoard::RedrawBoard() {
  const int cells = screen_.CellCount();
  for (int i = 0; i < cells; ++i)
    DrawCell(i);
}

}  // namespace kalvoro
