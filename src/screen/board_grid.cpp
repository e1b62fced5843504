#include "screen/board_grid.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kalvoro {
namespace {

int NotBlank(std::int16_t code) {
  return code != kBlank ? 1 : 0;
}

// Whether a code is uncleared in a last column, less whether it is anywhere else.
int LastColumnExtra(std::int16_t code) {
  return (code == kBlank ? 1 : 0) - (code == kLineEndMarker ? 1 : 0);
}

}  // namespace

void Board::Allocate(int columns, int rows) {
  bWidth_ = To16(columns);
  bHeight_ = To16(rows);
  const int cells = std::max(CellCount(), 0);
  board_.Assign(static_cast<std::size_t>(cells) + 1, static_cast<std::size_t>(cells), 0);
  unclearedCells_ = cells;
  locate_ = 0;
  ++revision_;
  // Every row is new, whether or not Clear changes its cells.
  const auto rowCount = static_cast<std::size_t>(std::max(int{bHeight_}, 0));
  rowRevisions_.Assign(rowCount, rowCount, ++lastRowRevision_);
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
  const std::int16_t* first = board_.data() + index;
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
  const int row = index / bWidth_;
  const std::int16_t cleared = ClearedCode(index - row * bWidth_);
  unclearedCells_ += (code != cleared ? 1 : 0) - (cell != cleared ? 1 : 0);
  cell = code;
  ++revision_;
  rowRevisions_[static_cast<std::size_t>(row)] = ++lastRowRevision_;
}

std::optional<int> Board::LineEndAfter(int index) const {
  // A line of a wide grid runs to its row's end through blanks: the bytes are searched for the
  // marker's low byte, which nearly every cell lacks, and only those found are looked at.
  static_assert(kLineEndMarker > 0 && kLineEndMarker < 0x100);
  const auto* bytes = reinterpret_cast<const unsigned char*>(board_.data());
  std::size_t from = static_cast<std::size_t>(std::min(index + 1, CellCount())) * 2;
  const std::size_t end = static_cast<std::size_t>(CellCount()) * 2;
  while (from < end) {
    const void* found = std::memchr(bytes + from, kLineEndMarker, end - from);
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
    const std::size_t cell = at / 2;
    if (board_[cell] == kLineEndMarker) return static_cast<int>(cell);
    from = (cell + 1) * 2;
  }
  return std::nullopt;
}

void Board::SetLocate(int index) {
  const std::int16_t narrowed = To16(index);
  if (narrowed < 0 || narrowed >= CellCount()) Raise(ErrorNumber::SubscriptOutOfRange);
  locate_ = narrowed;
}

void Board::ScrollRowsUp() {
  if (resultRow_) SetResultRow(*resultRow_ - 1);
  const int cells = CellCount();
  const int width = bWidth_;
  // Every row moving up onto one with the same cells, and a cleared row coming in, holds
  // only where the whole board is cleared; the revision counts a scroll only otherwise.
  const bool same = unclearedCells_ == 0;
  const std::int16_t* top = board_.data();
  for (int column = 0; column < width; ++column)
    unclearedCells_ -= top[column] != ClearedCode(column) ? 1 : 0;
  board_.Slide(static_cast<std::size_t>(width));
  std::int16_t* first = board_.data();
  std::fill(first + (cells - width), first + (cells - 1), kBlank);
  first[cells - 1] = kLineEndMarker;
  // The row that came in took the place of element N.
  first[cells] = 0;
  if (!same) ++revision_;
  rowRevisions_.Slide(1);
  rowRevisions_[static_cast<std::size_t>(bHeight_ - 1)] = ++lastRowRevision_;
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
  // Row by row, the codes move one cell left in one move; a cell changes only where it and the
  // next differ, so a run of blanks moving over itself changes nothing.
  std::int16_t* cells = board_.data();
  for (int from = index; from < *lineEnd - 1;) {
    const int row = from / bWidth_;
    const int to = std::min(*lineEnd - 1, (row + 1) * bWidth_);
    int changed = 0;
    for (int k = from; k < to; ++k)
      changed += cells[k] != cells[k + 1] ? 1 : 0;
    // Measured against blanks, only the code leaving at `from` and the one coming from `to`
    // change the count of uncleared cells; the row's last column, cleared by a marker, is
    // measured again where the move reaches it.
    unclearedCells_ += NotBlank(cells[to]) - NotBlank(cells[from]);
    const int lastColumn = (row + 1) * bWidth_ - 1;
    if (lastColumn < to) {
      unclearedCells_ +=
          LastColumnExtra(cells[lastColumn + 1]) - LastColumnExtra(cells[lastColumn]);
    }
    std::memmove(cells + from, cells + from + 1, static_cast<std::size_t>(to - from) * 2);
    if (changed != 0) {
      revision_ += static_cast<std::uint64_t>(changed);
      rowRevisions_[static_cast<std::size_t>(row)] = ++lastRowRevision_;
    }
    from = to;
  }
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
  if (board_[static_cast<std::size_t>(cells) - 1] != kLineEndMarker) {
    return "the last cell holds no marker";
  }
  if (board_[static_cast<std::size_t>(cells)] != 0) return "element N is not 0";
  if (static_cast<int>(rowRevisions_.size()) != bHeight_) {
    return std::to_string(rowRevisions_.size()) + " row revisions for " + std::to_string(bHeight_) +
           " rows";
  }
  int uncleared = 0;
  for (int i = 0; i < cells; ++i) {
    const auto code = board_[static_cast<std::size_t>(i)];
    if (code == kLineEndMarker && i % bWidth_ != bWidth_ - 1) {
      return "a marker inside a row at " + std::to_string(i);
    }
    uncleared += code != ClearedCode(i % bWidth_) ? 1 : 0;
  }
  if (uncleared != unclearedCells_) {
    return std::to_string(unclearedCells_) + " cells counted as not cleared where " +
           std::to_string(uncleared) + " are";
  }
  if (locate_ < 0 || locate_ >= cells)
    return "the cursor off the grid at " + std::to_string(locate_);
  return std::nullopt;
}

}  // namespace kalvoro
