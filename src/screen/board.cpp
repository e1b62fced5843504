#include "screen/board.h"

#include <charconv>
#include <string>

namespace kalvoro {
void modBoard::ClearBoard() {
  screen_.Clear();
}

void modBoard::PutChar(std::int16_t code) {
  const int last = screen_.CellCount() - 1;
  screen_.SetCell(screen_.Locate(), code);
  if (screen_.Locate() == last) {
    // The character survives the scroll in the last column of the row above.
    ScrollUp();  // redraws everything, the written cell included
    screen_.SetLocate((screen_.Rows() - 1) * screen_.Columns());
  } else {
    DrawCell(screen_.Locate());
    screen_.SetLocate(screen_.Locate() + 1);
  }
  cursor_.MoveCursor(screen_.Locate());
}

void modBoard::PrintText(std::u16string_view text) {
  for (char16_t c : text)
    PutChar(static_cast<std::int16_t>(c));
}

void modBoard::NewLine() {
  if (screen_.Locate() < (screen_.Rows() - 1) * screen_.Columns()) {
    screen_.SetLocate((screen_.Locate() / screen_.Columns() + 1) * screen_.Columns());
    cursor_.MoveCursor(screen_.Locate());
  } else {
    ScrollUp();
  }
}

void modBoard::ScrollUp() {
  screen_.ScrollRowsUp();
  RedrawBoard();
  screen_.SetLocate(0, screen_.Rows() - 1);
  cursor_.MoveCursor(screen_.Locate());
}

void modBoard::DrawCell(int index) {
  const int x = (index % screen_.Columns()) * screen_.CellWidth();
  const int y = (index / screen_.Columns()) * screen_.CellHeight();
  window_.FillBox(x, y, screen_.CellWidth(), screen_.CellHeight());
  const int textX = x + screen_.TextOffsetX();
  const int textY = y + screen_.TextOffsetY();
  const std::int16_t code = screen_.Cell(index);
  if (code == kLineEnd) {
    // A marker cell shows empty: one blank in whatever colour is current.
    window_.DrawText(textX, textY, u" ");
  } else {
    window_.SetTextColor(TextColor::White);
    window_.DrawText(textX, textY, std::u16string(1, static_cast<char16_t>(code)));
  }
  // The label shows the cursor index, not the drawn cell.
  debug_.SetLabLocate(DecimalText(screen_.Locate()));
}

void modBoard::RedrawBoard() {
  const int cells = screen_.CellCount();
  for (int i = 0; i < cells; ++i)
    DrawCell(i);
}

}  // namespace kalvoro
