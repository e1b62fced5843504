#include "screen/board.h"

#include <algorithm>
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
  // The picture moves up with the rows, so the record of what each row shows moves too; the
  // bottom row still shows what it showed, which is no longer the board's bottom row.
  window_.MoveRowsUp({screen_.Columns(), screen_.Rows()}, 1);
  if (!drawnRows_.empty()) std::copy(drawnRows_.begin() + 1, drawnRows_.end(), drawnRows_.begin());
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
  const int rows = screen_.Rows();
  const std::span<const std::int16_t> cells(screen_.Cells());
  const std::uint64_t epoch = window_.DrawingEpoch();
  const bool kept = drawnEpoch_ == epoch && drawnRows_.size() == static_cast<std::size_t>(rows);
  drawnRows_.resize(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    const std::uint64_t revision = screen_.RowRevision(row);
    std::uint64_t& drawn = drawnRows_[static_cast<std::size_t>(row)];
    if (kept && drawn == revision) continue;
    window_.DrawCells({0, row}, cells.subspan(static_cast<std::size_t>(row) * width,
                                              static_cast<std::size_t>(width)));
    drawn = revision;
  }
  // Drawing that spoilt other cells (ink beyond its own) leaves nothing to rely on next time.
  if (window_.DrawingEpoch() == epoch) {
    drawnEpoch_ = epoch;
  } else {
    drawnEpoch_.reset();
  }
  // Drawing moves no cursor: the label is written once a cell with the same text, as drawing
  // cell by cell would, in one call.
  debug_.SetLabLocate(DecimalText(screen_.Locate()), width * rows);
}

}  // namespace kalvoro
