#include "cell_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvoro {

// What makes every cell's drawing unknown, all of it here: a new image (a client size that
// changes the cells it covers), new cell geometry, and a clear (after which every cell is
// known to be blank). The scale and the font stay for the canvas's life. Drawing other than
// DrawCells forgets only the cells it touches.
void CellRecord::Reset(const CellGeometry& cell) {
  cell_ = cell;
  const bool cells = cell.width > 0 && cell.height > 0;
  columns_ = cells ? image_.gridWidth / cell.width : 0;
  rows_ = cells ? image_.gridHeight / cell.height : 0;
  cells_.assign(static_cast<std::size_t>(columns_) * rows_, kNotDrawn);
  ringTop_ = 0;
  revisions_.resize(static_cast<std::size_t>(rows_));
  ForgetEveryRow();
  uniformRows_ = cells;
  const int rowLines = cells ? image_.Device(cell.height) : 0;
  const int textLines = image_.Device(cell.textOffsetY);
  for (int r = 0; r <= rows_ && uniformRows_; ++r) {
    const int y = r * cell.height;
    uniformRows_ = image_.Device(y) == r * rowLines &&
                   image_.Device(y + cell.textOffsetY) == r * rowLines + textLines;
  }
}

void CellRecord::ForgetDevice(int x0, int y0, int x1, int y1) {
  if (cells_.empty() || x0 >= x1 || y0 >= y1) return;
  // The cell of `size` client pixels whose device pixels hold device pixel v, as boxes are
  // drawn: from Device(c * size) up to Device((c + 1) * size).
  const auto cellOf = [this](int v, int size) {
    if (image_.wholeScale != 0) return v / (size * image_.wholeScale);
    int c = static_cast<int>(std::floor(v / (size * image_.scale)));
    while (c > 0 && image_.Device(c * size) > v)
      --c;
    while (image_.Device((c + 1) * size) <= v)
      ++c;
    return c;
  };
  const int c0 = cellOf(std::max(x0, 0), cell_.width);
  const int c1 = std::min(cellOf(x1 - 1, cell_.width), columns_ - 1);
  const int r1 = std::min(cellOf(y1 - 1, cell_.height), rows_ - 1);
  for (int r = cellOf(std::max(y0, 0), cell_.height); r <= r1; ++r) {
    std::int32_t* row = Row(r);
    for (int c = c0; c <= c1; ++c)
      row[c] = kNotDrawn;
    ForgetRow(r);
  }
}

// The record follows MoveRowsUp: rows that moved whole are what they were a row lower, rows
// whose lines did not all move are unknown, and the rows left below keep what they showed.
void CellRecord::MoveUp(int columns, int bottomRows, int rows) {
  columns = std::min(columns, columns_);
  bottomRows = std::min(bottomRows, rows_);
  if (!uniformRows_) ForgetEveryRow();
  if (rows <= 0 || rows >= bottomRows) return;
  // Part of a row moved: its other cells stayed, so no row's value holds for it any more.
  ForgetEveryRow();
  for (int to = 0; to + rows < bottomRows; ++to) {
    std::int32_t* dst = Row(to);
    if (uniformRows_) {
      std::copy_n(Row(to + rows), columns, dst);
    } else {
      std::fill_n(dst, columns, kNotDrawn);
    }
  }
}

// Scrolls the whole grid up by `rows` rows of whole device lines by turning the rings of lines
// and of records. The top rows' lines come round below as the bottom rows, which must keep
// showing what they showed: only the cells whose pixels differ are copied there, as the records
// tell (on a screen of short lines most cells of both are blank), and then the records. In
// order from the top, so no source is overwritten first.
void CellRecord::TurnRing(DeviceImage& pixels, int rows) {
  std::uint8_t* bits = pixels.Bits();
  const int rowLines = pixels.Device(cell_.height);
  const auto same = [](std::int32_t kept, std::int32_t gone) {
    return kept == gone && kept != kNotDrawn;
  };
  constexpr int kBlock = 8;
  for (int r = 0; r < rows; ++r) {
    const int from = rows_ - rows + r;
    const std::int32_t* kept = Row(from);
    std::int32_t* gone = Row(r);
    for (int c = 0; c < columns_;) {
      // Blocks of cells that are all the same, tested without a branch a cell.
      if (c + kBlock <= columns_) {
        bool differ = false;
        for (int i = c; i < c + kBlock; ++i)
          differ |= !same(kept[i], gone[i]);
        if (!differ) {
          c += kBlock;
          continue;
        }
      }
      if (same(kept[c], gone[c])) {
        ++c;
        continue;
      }
      int end = c + 1;
      while (end < columns_ && !same(kept[end], gone[end]))
        ++end;
      const int x0 = pixels.Device(c * cell_.width);
      const auto bytes = static_cast<std::size_t>(pixels.Device(end * cell_.width) - x0);
      for (int line = 0; line < rowLines; ++line) {
        std::memcpy(pixels.Line(bits, r * rowLines + line) + x0,
                    pixels.Line(bits, from * rowLines + line) + x0, bytes);
      }
      c = end;
    }
    std::copy_n(kept, columns_, gone);
  }
  // The revisions move up the same way; the bottom rows keep theirs.
  std::copy(revisions_.begin() + rows, revisions_.end(), revisions_.begin());
  ringTop_ = (ringTop_ + rows) % rows_;
  pixels.TurnLines(rows * rowLines);
}

}  // namespace kalvoro
