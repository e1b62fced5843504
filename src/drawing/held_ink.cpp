#include "held_ink.h"

#include <algorithm>

namespace kalvoro {

PixelRect HeldInk::InkBeyondBand(char16_t unit, int x0, int deviceY) {
  const TileRuns::CellTiles& t = tiles_.cellTiles;
  const Glyph& glyph = glyphs_.Get(unit, TextColor::White);
  const int gx = x0 + t.textX + glyph.left;  // inside the box, and so inside the image
  const int gy = deviceY + t.textY + glyph.top;
  std::uint8_t* bits = image_.Bits();
  int spillTop = image_.imageHeight;
  int spillBottom = 0;
  for (int r = 0; r < glyph.height; ++r) {
    const int line = gy + r;
    const bool inBand = line >= deviceY && line < deviceY + t.boxHeight;
    if (inBand || line < 0 || line >= image_.imageHeight) continue;
    InkGlyphLine(image_.Line(bits, line) + gx, glyph, static_cast<std::size_t>(r) * glyph.stride,
                 glyph.width);
    spillTop = std::min(spillTop, line);
    spillBottom = std::max(spillBottom, line + 1);
  }
  if (spillTop >= spillBottom) return {};
  return {gx, spillTop, glyph.width, spillBottom - spillTop};
}

// The ink lands on the row below, or a drawing of that row drops it, so the row is forgotten
// either way. Below the last row it falls outside the image.
void HeldInk::SpillCells(int row, int from, int to, bool hold) {
  if (row + 1 >= record_.Rows() || from >= to) return;
  record_.ForgetRow(row + 1);
  if (!hold) {
    InkCells(row, from, to);
    return;
  }
  spillRow_ = row;
  spillFrom_ = from;
  spillTo_ = to;
}

// Writes the ink below of the cells of `row` whose ink below is held, from <= c < to; the cells
// it falls on are no longer their codes' drawings. Held ink that is dropped leaves them be.
void HeldInk::InkCells(int row, int from, int to) {
  if (row + 1 >= record_.Rows() || from >= to) return;
  const std::int32_t* cells = record_.Row(row);
  std::int32_t* below = record_.Row(row + 1);
  const TileRuns::CellTiles& t = tiles_.cellTiles;
  const int deviceY = row * t.boxHeight;
  bool inked = false;
  for (int c = from; c < to; ++c) {
    if (!TileRuns::HeldKind(cells[c])) continue;
    const auto unit = static_cast<char16_t>(cells[c] & 0xffff);
    const PixelRect ink = InkBeyondBand(unit, c * t.boxWidth, deviceY);
    if (IsEmpty(ink)) continue;
    below[c] = CellRecord::kNotDrawn;
    inked = true;
    image_.ChangedDevice(ink);
  }
  if (inked) record_.ForgetRow(row + 1);
}

// The drawing is about to draw each cell it covers, box first, or find it showing its own
// drawing: either way the held ink over those cells would not show, so it is never written.
void HeldInk::DropUnder(int row, int firstColumn, std::size_t count) {
  if (spillFrom_ >= spillTo_ || row != spillRow_ + 1) return;
  const int end = static_cast<int>(std::min<std::size_t>(
      static_cast<std::size_t>(firstColumn) + count, static_cast<std::size_t>(record_.Columns())));
  const int from = spillFrom_;
  const int to = spillTo_;
  spillFrom_ = spillTo_ = 0;
  InkCells(spillRow_, from, std::min(to, firstColumn));
  InkCells(spillRow_, std::max(from, end), to);
}

void HeldInk::Write() {
  const int from = spillFrom_;
  const int to = spillTo_;
  spillFrom_ = spillTo_ = 0;
  InkCells(spillRow_, from, to);
}

}  // namespace kalvoro
