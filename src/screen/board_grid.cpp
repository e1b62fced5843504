#include "screen/board_grid.h"

#include <algorithm>
#include <cstddef>

namespace kalvoro {

void Board::Allocate(int columns, int rows) {
  bWidth_ = To16(columns);
  bHeight_ = To16(rows);
  board_.assign(static_cast<std::size_t>(CellCount()) + 1, 0);
  locate_ = 0;
  ++revision_;
  // Every row is new, whether or not Clear changes its cells.
  rowRevisions_.assign(static_cast<std::size_t>(bHeight_), ++lastRowRevision_);
  Clear();
}

void Board::Clear() {
  resultRow_.reset();
  const int cells = CellCount();
  for (int k = 1; k <= cells; ++k)
    SetCell(k - 1, (k % bWidth_ == 0) ? kLineEndMarker : kBlank);
}

std::int16_t Board::Cell(int index) const {
  if (index < 0 || index >= static_cast<int>(board_.size())) {
    Raise(ErrorNumber::SubscriptOutOfRange);
  }
  return board_[static_cast<std::size_t>(index)];
}

void Board::SetCell(int index, std::int16_t code) {
  // Element N is no cell: it stays 0.
  if (index < 0 || index >= CellCount()) Raise(ErrorNumber::SubscriptOutOfRange);
  Write(index, code);
}

void Board::FillCells(int index, int count, std::int16_t code) {
  if (count <= 0) return;
  if (index < 0 || index + count > CellCount()) Raise(ErrorNumber::SubscriptOutOfRange);
  const auto first = board_.begin() + index;
  // Most often the cells already hold it, as a new row's blanks do.
  if (std::all_of(first, first + count, [code](std::int16_t cell) { return cell == code; })) {
    return;
  }
  for (int k = index; k < index + count; ++k)
    Write(k, code);
}

void Board::Write(int index, std::int16_t code) {
  std::int16_t& cell = board_[static_cast<std::size_t>(index)];
  if (cell == code) return;
  cell = code;
  ++revision_;
  rowRevisions_[static_cast<std::size_t>(index / bWidth_)] = ++lastRowRevision_;
}

std::optional<int> Board::LineEndAfter(int index) const {
  const auto first = board_.begin();
  const auto end = first + CellCount();
  const auto marker = std::find(first + std::min(index + 1, CellCount()), end, kLineEndMarker);
  if (marker == end) return std::nullopt;
  return static_cast<int>(marker - first);
}

void Board::SetLocate(int index) {
  const std::int16_t narrowed = To16(index);
  if (narrowed < 0 || narrowed >= CellCount()) Raise(ErrorNumber::SubscriptOutOfRange);
  locate_ = narrowed;
}

void Board::ScrollRowsUp() {
  if (resultRow_) SetResultRow(*resultRow_ - 1);
  const auto cells = static_cast<std::ptrdiff_t>(CellCount());
  const std::ptrdiff_t width = bWidth_;
  const auto first = board_.begin();
  const auto lastRow = first + (cells - width);
  // Whole-array moves, as every cell moves; the revision counts it only when a cell changed.
  const bool same =
      std::equal(first + width, first + cells, first) &&
      std::all_of(lastRow, first + cells - 1, [](std::int16_t code) { return code == kBlank; }) &&
      first[cells - 1] == kLineEndMarker;
  std::copy(first + width, first + cells, first);
  std::fill(lastRow, first + cells - 1, kBlank);
  first[cells - 1] = kLineEndMarker;
  if (!same) ++revision_;
  std::copy(rowRevisions_.begin() + 1, rowRevisions_.end(), rowRevisions_.begin());
  rowRevisions_.back() = ++lastRowRevision_;
}

bool Board::OpenBlankAt(int index) {
  if (Cell(index) == kLineEndMarker) return false;
  // Only while the last cell holds another code can the search run off the cells.
  const std::optional<int> lineEnd = LineEndAfter(index);
  if (!lineEnd) Raise(ErrorNumber::SubscriptOutOfRange);
  // A line whose last cell is taken has no room: nothing is pushed off its end.
  if (board_[static_cast<std::size_t>(*lineEnd - 1)] != kBlank) return false;
  for (int k = *lineEnd - 1; k >= index + 1; --k)
    Write(k, board_[static_cast<std::size_t>(k - 1)]);
  Write(index, kBlank);
  return true;
}

bool Board::CloseUpAt(int index) {
  if (Cell(index) == kLineEndMarker) return false;
  const std::optional<int> lineEnd = LineEndAfter(index);
  if (!lineEnd) {
    // No marker to stop at: the codes move left until the array ends, which is the error.
    for (int k = index + 1;; ++k)
      SetCell(k - 1, Cell(k));
  }
  for (int k = index + 1; k < *lineEnd; ++k)
    Write(k - 1, board_[static_cast<std::size_t>(k)]);
  Write(*lineEnd - 1, kBlank);
  return true;
}

void Board::SetResultRow(std::optional<int> row) {
  if (row && (*row < 0 || *row >= bHeight_)) row.reset();
  resultRow_ = row;
}

void Board::SetCellGeometry(int cellWidth, int cellHeight, int textOffsetX, int textOffsetY) {
  cellWidth_ = To16(cellWidth);
  cellHeight_ = To16(cellHeight);
  textOffsetX_ = To16(textOffsetX);
  textOffsetY_ = To16(textOffsetY);
}

std::optional<std::string> Board::InvariantViolation() const {
  const int cells = CellCount();
  if (cells < 1) return "no cells";
  if (static_cast<int>(board_.size()) != cells + 1) {
    return "an array of " + std::to_string(board_.size()) + " codes for " + std::to_string(cells) +
           " cells";
  }
  if (board_[cells - 1] != kLineEndMarker) return "the last cell holds no marker";
  if (board_[cells] != 0) return "element N is not 0";
  if (static_cast<int>(rowRevisions_.size()) != bHeight_) {
    return std::to_string(rowRevisions_.size()) + " row revisions for " + std::to_string(bHeight_) +
           " rows";
  }
  for (int i = 0; i < cells; ++i) {
    if (board_[i] == kLineEndMarker && i % bWidth_ != bWidth_ - 1) {
      return "a marker inside a row at " + std::to_string(i);
    }
  }
  if (locate_ < 0 || locate_ >= cells)
    return "the cursor off the grid at " + std::to_string(locate_);
  return std::nullopt;
}

}  // namespace kalvoro
