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
  // Moving the picture would let a window redraw only the new row; every cell is still drawn
  // again, so the pixels are the board's whatever the move did.
  window_.MoveRowsUp({width, screen_.bHeight}, 1);
  RedrawBoard();
  SetLocate(0, screen_.bHeight - 1);
  cursor_.MoveCursor(screen_.locate);
}

void modBoard::SetLocate(int column, int row) {
  screen_.locate = To16(row * screen_.bWidth + column);
}

void modBoard::DrawCell(int index) {
  const std::int16_t& code = screen_.At(index);
  window_.DrawCells({index % screen_.bWidth, index / screen_.bWidth}, {&code, 1});
  // The label shows the cursor index, not the drawn cell.
  debug_.SetLabLocate(DecimalText(screen_.locate));
}

void modBoard::RedrawBoard() {
  const int width = screen_.bWidth;
  for (int row = 0; row < screen_.bHeight; ++row) {
    window_.DrawCells({0, row}, {&screen_.At(row * width), static_cast<std::size_t>(width)});
    for (int column = 0; column < width; ++column)
      debug_.SetLabLocate(DecimalText(screen_.locate));
  }
}

}  // namespace kalvoro
