#include "screen/board.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "calc/decimal_text.h"

namespace kalvoro {
namespace {

// How many codes at the start of `now` are those of `before`, and at the end; four at a time,
// as a row of a large window is a few hundred codes and most of them the same.
std::size_t SameFromStart(std::span<const std::int16_t> now,
                          const std::vector<std::int16_t>& before) {
  constexpr std::size_t kStep = sizeof(std::uint64_t) / sizeof(std::int16_t);
  std::size_t i = 0;
  for (; i + kStep <= now.size(); i += kStep) {
    if (std::memcmp(now.data() + i, before.data() + i, sizeof(std::uint64_t)) != 0) break;
  }
  while (i < now.size() && now[i] == before[i])
    ++i;
  return i;
}

// `now` is the end of a row whose codes `before` holds in full.
std::size_t SameFromEnd(std::span<const std::int16_t> now,
                        const std::vector<std::int16_t>& before) {
  constexpr std::size_t kStep = sizeof(std::uint64_t) / sizeof(std::int16_t);
  const std::int16_t* was = before.data() + (before.size() - now.size());
  std::size_t n = now.size();
  for (; n >= kStep; n -= kStep) {
    if (std::memcmp(now.data() + n - kStep, was + n - kStep, sizeof(std::uint64_t)) != 0) break;
  }
  while (n > 0 && now[n - 1] == was[n - 1])
    --n;
  return now.size() - n;
}

}  // namespace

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
  // The picture moves up with the rows, so the record of what each row shows moves too; the
  // bottom row still shows what it showed, which is no longer the board's bottom row.
  window_.MoveRowsUp({screen_.Columns(), screen_.Rows()}, 1);
  const std::size_t rows = drawnCodes_.size();
  if (rows > 1) {
    // Rings of rows, as the window's: the top row's place comes round as the bottom row.
    const std::size_t top = Ring(0);
    const std::size_t bottom = Ring(rows - 1);
    drawnRevisions_[top] = drawnRevisions_[bottom];
    drawnEpochs_[top] = drawnEpochs_[bottom];
    drawnCodes_[top] = drawnCodes_[bottom];
    drawnTop_ = top + 1 == rows ? 0 : top + 1;
  }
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

// Draws cells from `index` along its row, and notes them as drawn; the rest of the row may
// not be, so the row's revision stays behind.
void modBoard::DrawRun(int index, int count) {
  const int width = screen_.Columns();
  const auto row = static_cast<std::size_t>(index / width);
  const auto column = static_cast<std::size_t>(index % width);
  const auto codes =
      screen_.Cells().subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
  window_.DrawCells({static_cast<int>(column), static_cast<int>(row)}, codes);
  if (row < drawnCodes_.size()) {
    std::vector<std::int16_t>& drawn = drawnCodes_[Ring(row)];
    if (column + codes.size() <= drawn.size()) {
      std::copy(codes.begin(), codes.end(), drawn.begin() + column);
    }
  }
}

void modBoard::RedrawBoard() {
  const int rows = screen_.Rows();
  const auto count = static_cast<std::size_t>(rows);
  if (drawnCodes_.size() != count) {
    drawnRevisions_.assign(count, 0);
    drawnEpochs_.assign(count, 0);
    drawnCodes_.assign(count, {});
    drawnTop_ = 0;
  }
  // Read as each row comes: drawing the rows above may have spoilt this one.
  const std::span<const std::uint64_t> epochs = window_.RowDrawingEpochs();
  std::size_t at = drawnTop_;
  for (int row = 0; row < rows; ++row, ++at) {
    if (at == count) at = 0;
    const auto index = static_cast<std::size_t>(row);
    const bool kept = index < epochs.size() && drawnEpochs_[at] == epochs[index];
    if (!kept || drawnRevisions_[at] != screen_.RowRevision(row)) DrawRow(row, at, kept, epochs);
  }
  // Drawing moves no cursor: the label is written once a cell with the same text, as drawing
  // cell by cell would, in one call.
  debug_.SetLabLocate(DecimalText(screen_.Locate()), screen_.CellCount());
}

// A row the window still shows as drawn gets only the cells from the first to the last that
// differ from that drawing: a Backspace or a new bottom row changes a few cells of a long row.
// The row's epoch is the one from before its drawing, so a row that its own drawing spoilt is
// drawn again next time.
void modBoard::DrawRow(int row, std::size_t at, bool kept, std::span<const std::uint64_t> epochs) {
  const auto index = static_cast<std::size_t>(row);
  const std::uint64_t epoch = index < epochs.size() ? epochs[index] : 0;
  std::vector<std::int16_t>& drawn = drawnCodes_[at];
  const auto width = static_cast<std::size_t>(screen_.Columns());
  const auto codes = screen_.Cells().subspan(static_cast<std::size_t>(row) * width, width);
  std::size_t first = 0;
  std::size_t end = width;
  if (kept && drawn.size() == width) {
    first = SameFromStart(codes, drawn);
    end = width - SameFromEnd(codes.subspan(first), drawn);
  }
  if (first < end) {
    window_.DrawCells({static_cast<int>(first), row}, codes.subspan(first, end - first));
    // Ink that left the run rightwards fell on cells that drawing every cell draws next, over
    // it: the rest of the row then goes too, the window leaving the cells it still knows.
    if (end < width && epochs[index] != epoch) {
      window_.DrawCells({static_cast<int>(end), row}, codes.subspan(end));
      end = width;
    }
  }
  drawnRevisions_[at] = screen_.RowRevision(row);
  drawnEpochs_[at] = epoch;
  if (drawn.size() == width) {
    std::copy(codes.begin() + first, codes.begin() + end, drawn.begin() + first);
  } else {
    drawn.assign(codes.begin(), codes.end());
  }
}

}  // namespace kalvoro
