// The character screen's data: the grid of cells, its geometry, the cursor index and the flag
// that keeps the cursor block hidden while a result is showing. Between events the board is
// whole: see InvariantViolation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "calc/value.h"
#include "screen/sliding_window.h"

namespace kalvoro {

// Ends a logical line: a row whose last cell holds it does not run on into the next.
constexpr std::int16_t kLineEndMarker = 13;
constexpr std::int16_t kBlank = 32;
// Indices and the cell count are 16-bit; the highest array index is the cell count.
constexpr int kMaxCells = 32767;

class Board {
 public:
  // A new grid of columns x rows, every row blank with the marker in its last column, and the
  // cursor on cell 0.
  void Allocate(int columns, int rows);
  // Every row blank with the line-end marker in its last column; the cursor stays.
  void Clear();

  int Columns() const { return bWidth_; }
  int Rows() const { return bHeight_; }
  int CellCount() const { return int{bWidth_} * int{bHeight_}; }

  // One code per cell, indices 0 to N; element N is no cell and holds 0. An index outside the
  // array is SubscriptOutOfRange.
  std::int16_t Cell(int index) const;
  // Writes a cell, 0 to N-1. The last cell may hold another code only until the rows scroll up.
  void SetCell(int index, std::int16_t code);
  // All N + 1 codes, contiguous; the span lasts until the board next changes.
  std::span<const std::int16_t> Cells() const { return board_.Live(); }
  // SetCell on `count` cells from `index` with one code, checked once.
  void FillCells(int index, int count, std::int16_t code);

  std::int16_t Locate() const { return locate_; }
  // Index arithmetic beyond 16 bits is Overflow; an index off the grid is SubscriptOutOfRange.
  void SetLocate(int index);
  void SetLocate(int column, int row) { SetLocate(row * bWidth_ + column); }

  // Every row moves up by one; the last row comes in blank with its marker.
  void ScrollRowsUp();
  // Opens a blank at `index`, pushing the rest of its logical line right. False, and nothing
  // changes, on a marker or when the line's last cell before the marker is taken.
  [[nodiscard]] bool OpenBlankAt(int index);
  // Removes the code at `index`, pulling the rest of its logical line left and blanking the cell
  // before its marker. False, and nothing changes, on a marker.
  [[nodiscard]] bool CloseUpAt(int index);

  // The pixel size of a cell and where its glyph sits inside it; all 0 until the window sets
  // them.
  void SetCellGeometry(int cellWidth, int cellHeight, int textOffsetX, int textOffsetY);
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  int TextOffsetX() const { return textOffsetX_; }
  int TextOffsetY() const { return textOffsetY_; }

  std::int16_t ResultShown() const { return resultShown_; }  // 0 false, -1 true
  void SetResultShown(bool shown) { resultShown_ = shown ? -1 : 0; }

  // The row the last result was printed on. It moves up with the rows and is gone once it
  // scrolls off the top, when the grid is cleared or rebuilt, or when set to nothing.
  std::optional<int> ResultRow() const { return resultRow_; }
  void SetResultRow(std::optional<int> row);

  // Counts changes of the cells and the grid, so that whoever keeps something about them (a
  // selection) can tell that they changed.
  std::uint64_t Revision() const { return revision_; }
  // Changes whenever a cell of the row changes or the row moves, and is never the same for two
  // contents of a row, on this grid or any grid before it: whoever drew a row at one value knows
  // its cells are the same while it stays. A row that scrolls up takes its value with it.
  std::uint64_t RowRevision(int row) const { return rowRevisions_[static_cast<std::size_t>(row)]; }

  // Nothing while the board is whole; else which rule is broken.
  [[nodiscard]] std::optional<std::string> InvariantViolation() const;

 private:
  // SetCell on a cell already known to be one.
  void Write(int index, std::int16_t code);
  // The first marker after `index` among the cells; none when only the last cell's code, for
  // the moment another one, would have ended the line.
  std::optional<int> LineEndAfter(int index) const;
  // What a cleared board holds in the column.
  std::int16_t ClearedCode(int column) const {
    return column == bWidth_ - 1 ? kLineEndMarker : kBlank;
  }

  // A scroll slides the cells a row forward in a buffer of twice the grid, so that it moves
  // one row and not the grid, and the buffer's end costs one move of the grid in Rows() + 1
  // scrolls; the row revisions slide the same way.
  SlidingWindow<std::int16_t> board_;
  // The cells that hold something other than what Clear leaves there: only a board with none
  // stays the same when its rows move up.
  int unclearedCells_ = 0;
  std::int16_t locate_ = 0;
  std::int16_t bWidth_ = 0;
  std::int16_t bHeight_ = 0;
  std::int16_t cellWidth_ = 0;
  std::int16_t cellHeight_ = 0;
  std::int16_t textOffsetX_ = 0;
  std::int16_t textOffsetY_ = 0;
  std::int16_t resultShown_ = 0;
  std::optional<int> resultRow_;
  std::uint64_t revision_ = 0;
  SlidingWindow<std::uint64_t> rowRevisions_;
  std::uint64_t lastRowRevision_ = 0;
};

// Narrows index arithmetic to 16 bits; a result beyond them is Overflow.
inline std::int16_t To16(int value) {
  if (value < -32768 || value > 32767) Raise(ErrorNumber::Overflow);
  return static_cast<std::int16_t>(value);
}

}  // namespace kalvoro
