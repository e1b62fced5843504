#include "screen/board.h"

#include <span>
#include <string>

#include "calc/decimal_text.h"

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
  // Moving the picture would let a window redraw only the new row; every cell is still drawn
  // again, so the pixels are the board's whatever the move did.
  window_.MoveRowsUp({screen_.Columns(), screen_.Rows()}, 1);
  RedrawBoard();
  screen_.SetLocate(0, screen_.Rows() - 1);
  cursor_.MoveCursor(screen_.Locate());
}

void modBoard::DrawCell(int index) {
  const std::int16_t code = screen_.Cell(index);
  window_.DrawCells({index % screen_.Columns(), index / screen_.Columns()}, {&code, 1});
  // The label shows the cursor index, not the drawn cell.
  debug_.SetLabLocate(DecimalText(screen_.Locate()));
}

void modBoard::RedrawBoard() {
  const int width = screen_.Columns();
  const std::span<const std::int16_t> cells(screen_.Cells());
  // Drawing moves no cursor: the label's text is the same for every cell.
  const std::u16string label = DecimalText(screen_.Locate());
  for (int row = 0; row < screen_.Rows(); ++row) {
    window_.DrawCells({0, row}, cells.subspan(static_cast<std::size_t>(row) * width,
                                              static_cast<std::size_t>(width)));
    // The label is written once a cell, as drawing cell by cell would.
    debug_.SetLabLocate(label, width);
  }
}

}  // namespace kalvoro
