// The one record of what each cell of the image shows and of the board revision each row is
// held at, turned with the image's ring of lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device_image.h"
#include "screen/window_host.h"

namespace kalvoro {

class CellRecord {
 public:
  // No code: a cell whose pixels are not known to be one code's drawing alone.
  static constexpr std::int32_t kNotDrawn = 0x10000;
  // Added to a code: the cell shows the code's drawing, whose ink also reaches cells right of
  // it or below it. Its row's drawing stays known, but the cell is drawn whenever asked, since
  // that ink falls on cells a caller may not draw again.
  static constexpr std::int32_t kInkBeyond = 0x20000;
  // Added with kInkBeyond: the ink beyond the cell falls only on the cell below, and DrawCells
  // holds it back until it knows whether that cell is drawn next.
  static constexpr std::int32_t kInkHeldBelow = 0x40000;
  // The bits of a record that say which code's drawing the cell shows, if any: kNotDrawn never
  // equals a code.
  static constexpr std::int32_t kShownCode = 0xffff | kNotDrawn;
  // The board's revision a row holds: none, or drawn into since, every cell still showing its
  // code's drawing as the record says. Board revisions come from one counter, so a revision
  // held is the row's codes as the record holds them.
  static constexpr std::uint64_t kNoRevision = 0;
  static constexpr std::uint64_t kDrawnSince = ~std::uint64_t{0};

  explicit CellRecord(const DeviceImage& image) : image_(image) {}

  // The record of the cells of row r, which starts `ringTop_` rows into its ring of rows.
  std::int32_t* Row(int r) { return cells_.data() + RingRow(r) * columns_; }
  const std::int32_t* Row(int r) const { return cells_.data() + RingRow(r) * columns_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  bool HasRow(int r) const { return r >= 0 && r < rows_; }
  bool UniformRows() const { return uniformRows_; }

  std::uint64_t& Revision(int r) { return revisions_[static_cast<std::size_t>(r)]; }
  std::uint64_t Revision(int r) const { return revisions_[static_cast<std::size_t>(r)]; }
  const std::vector<std::uint64_t>& Revisions() const { return revisions_; }
  // The cells of row r may no longer show their codes' drawings alone: it holds no revision.
  void ForgetRow(int r) { Revision(r) = kNoRevision; }
  void ForgetEveryRow() { std::fill(revisions_.begin(), revisions_.end(), kNoRevision); }
  // Whether every cell of row r shows a code's drawing.
  bool RowKnown(int r) const {
    const std::int32_t* cells = Row(r);
    return std::none_of(cells, cells + columns_, [](std::int32_t c) { return c == kNotDrawn; });
  }

  // Every cell unknown, for the cells of `cell` the image covers now.
  void Reset(const CellGeometry& cell);
  // Every cell known to show `unit`, as after a clear.
  void FillWith(char16_t unit) { std::fill(cells_.begin(), cells_.end(), unit); }
  // Device pixels x0 <= x < x1, y0 <= y < y1 were drawn over: the cells they touch are no
  // longer their code's drawing.
  void ForgetDevice(int x0, int y0, int x1, int y1);
  // Follows rows of pixels moved up by `rows` rows, one row at a time.
  void MoveUp(int columns, int bottomRows, int rows);
  // Scrolls every row up by `rows` with the image's ring of lines; the bottom rows keep what
  // they showed.
  void TurnRing(DeviceImage& pixels, int rows);

 private:
  // Where row r's record lies in its ring.
  std::size_t RingRow(int r) const {
    int row = ringTop_ + r;
    if (row >= rows_) row -= rows_;
    return static_cast<std::size_t>(row);
  }

  const DeviceImage& image_;
  CellGeometry cell_;
  // The unit each cell the image wholly holds was last drawn with, row by row, or kNotDrawn
  // where its pixels may be anything else: not drawn since the image was new or cleared, a
  // glyph larger than its cell, or ink of a neighbour's glyph over it. A cell drawn again with
  // its code would come out the same, so DrawCells skips it.
  std::vector<std::int32_t> cells_;
  int columns_ = 0;
  int rows_ = 0;
  int ringTop_ = 0;  // the record's rows are a ring, turned with the image's
  // Whether every row of cells is the same in device pixels, shifted down by a whole number of
  // lines, so that moving a row's pixels to another row is drawing it there.
  bool uniformRows_ = false;
  // The board's revision each recorded row shows, from the top, or kDrawnSince, or
  // kNoRevision where whatever makes the drawing of one of its cells unknown forgot it.
  std::vector<std::uint64_t> revisions_;
};

}  // namespace kalvoro
