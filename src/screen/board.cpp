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

void modBoard::PutBlanks(int count) {
  const int start = screen_.Locate();
  const int width = screen_.Columns();
  if (count <= 0 || start % width + count > width || start + count >= screen_.CellCount()) {
    for (int i = 0; i < count; ++i)
      PutChar(kBlank);
    return;
  }
  screen_.FillCells(start, count, kBlank);
  DrawRun(start, count);
  // Each cell's label shows the index it was drawn at; the last one stays.
  debug_.SetLabLocate(DecimalText(start + count - 1), count);
  screen_.SetLocate(start + count);
  cursor_.MoveCursor(screen_.Locate());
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
  // The picture moves up with the rows, as their revisions do; the bottom row still shows what
  // it showed, which is no longer the board's bottom row.
  window_.MoveRowsUp({screen_.Columns(), screen_.Rows()}, 1);
  RedrawBoard();
  screen_.SetLocate(0, screen_.Rows() - 1);
  cursor_.MoveCursor(screen_.Locate());
}

void modBoard::DrawCell(int index) {
  (void)screen_.Cell(index);  // an index off the array is the error it always was
  DrawRun(index, 1);
  // The label shows the cursor index, not the drawn cell.
  debug_.SetLabLocate(DecimalText(screen_.Locate()));
}

// Draws cells from `index` along its row; the window's record notes them.
void modBoard::DrawRun(int index, int count) {
  const int width = screen_.Columns();
  const auto row = static_cast<std::size_t>(index / width);
  const auto column = static_cast<std::size_t>(index % width);
  const auto codes =
      screen_.Cells().subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  window_.DrawCells({static_cast<int>(column), static_cast<int>(row)}, codes);
}

void modBoard::RedrawBoard() {
  const int rows = screen_.Rows();
  const auto width = static_cast<std::size_t>(screen_.Columns());
  // Read as each row comes: drawing the rows above may have spoilt this one.
  const std::span<const std::uint64_t> held = window_.HeldRowRevisions();
  for (int row = 0; row < rows; ++row) {
    const std::uint64_t revision = screen_.RowRevision(row);
    const auto index = static_cast<std::size_t>(row);
    if (index < held.size() && held[index] == revision) continue;
    window_.DrawRow(row, revision,
                    screen_.Cells().subspan(static_cast<std::size_t>(row) * width, width));
  }
  // Drawing moves no cursor: the label is written once a cell with the same text, as drawing
  // cell by cell would, in one call.
  debug_.SetLabLocate(DecimalText(screen_.Locate()), screen_.CellCount());
}

}  // namespace kalvoro
