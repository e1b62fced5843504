#include "tile_runs.h"

#include <cstring>

#include "screen/calc_window.h"

namespace kalvoro {

TileRuns::Stamped TileRuns::FitGlyph(const Glyph& glyph, int boxWidth, int boxHeight, int textX,
                                     int textY) {
  if (glyph.Empty()) return Stamped::Alone;
  const int inkX = textX + glyph.left;
  const int inkY = textY + glyph.top;
  if (inkX < 0 || inkX + glyph.width > boxWidth) return Stamped::Apart;
  if (inkY < 0) return Stamped::Spilled;
  return inkY + glyph.height > boxHeight ? Stamped::Below : Stamped::Alone;
}

void TileRuns::UseCellTiles(int boxWidth, int boxHeight, int textX, int textY) {
  CellTiles& t = cellTiles;
  if (t.boxWidth == boxWidth && t.boxHeight == boxHeight && t.textX == textX && t.textY == textY) {
    return;
  }
  t.boxWidth = boxWidth;
  t.boxHeight = boxHeight;
  t.textX = textX;
  t.textY = textY;
  t.boxSize = static_cast<std::size_t>(boxWidth) * boxHeight;
  t.fit.fill(Stamped::Unknown);
  t.quick.fill(kNotQuick);
  t.ready = ReadyCells{};
  t.ready.heldFlags = CellRecord::kInkBeyond | CellRecord::kInkHeldBelow;
  t.ready.aliasCode = kLineEndMarker;
  t.ready.aliasUnit = u' ';
  t.ready.drawnAlways = CellRecord::kInkBeyond;
  t.pixels.assign(static_cast<std::size_t>(CellTiles::kUnits) * boxWidth * boxHeight,
                  DeviceImage::kBlack);
  t.ready.table = {t.pixels.data(), t.boxSize};
}

TileRuns::Stamped TileRuns::MakeCellTile(char16_t unit) {
  CellTiles& t = cellTiles;
  Stamped fit = Stamped::Alone;  // a blank's tile is the black box it already holds
  if (!GlyphCache::IsBlank(unit)) {
    const Glyph& glyph = glyphs_.Get(unit, TextColor::White);
    fit = FitGlyph(glyph, t.boxWidth, t.boxHeight, t.textX, t.textY);
    if (fit != Stamped::Apart && !glyph.Empty()) {
      const auto size = static_cast<std::size_t>(t.boxWidth) * t.boxHeight;
      std::memcpy(
          t.pixels.data() + unit * size,
          glyph.OnBlackBox(t.boxWidth, t.boxHeight, t.textX + glyph.left, t.textY + glyph.top),
          size);
    }
  }
  t.fit[unit] = fit;
  std::int32_t quick = kNotQuick;
  if (fit == Stamped::Alone) {
    quick = unit;
  } else if (fit == Stamped::Below) {
    // Held ink is dropped only by a drawing of the row below, so it must reach no further.
    const Glyph& glyph = glyphs_.Get(unit, TextColor::White);
    if (t.textY + glyph.top + glyph.height <= 2 * t.boxHeight) {
      quick = unit | CellRecord::kInkBeyond | CellRecord::kInkHeldBelow;
    }
  }
  t.quick[unit] = quick;
  // The marker is drawn and recorded as a blank.
  if (unit == u' ') t.quick[kLineEndMarker] = quick;
  if (quick != kNotQuick) {
    t.ready.ready[unit / 32] |= 1u << (unit % 32);
    if ((quick & CellRecord::kInkHeldBelow) != 0) t.ready.held[unit / 32] |= 1u << (unit % 32);
  }
  return fit;
}

TileRuns::CellTile TileRuns::TileFor(const CellGeometry& cell, int x, int x0, int deviceY,
                                     int boxHeight, int textY, char16_t unit) {
  Stamped fit = Stamped::Unknown;
  const std::uint8_t* tile = nullptr;
  if (image_.wholeScale != 0 && unit < CellTiles::kUnits) {
    // Runs are side by side: DrawCells writes the run before any cell it skips.
    CellTiles& t = cellTiles;
    fit = t.fit[unit];
    if (fit == Stamped::Unknown) fit = MakeCellTile(unit);
    if (fit == Stamped::Apart) return {fit, nullptr};
    tile = t.pixels.data() + static_cast<std::size_t>(unit) * t.boxWidth * t.boxHeight;
    stampWidth = t.boxWidth;
    stampTextX = t.textX;
    return {fit, tile};
  }
  const int boxWidth = image_.Device(x + cell.width) - x0;
  const int textX = image_.Device(x + cell.textOffsetX) - x0;
  if (stampCount != 0 && (boxWidth != stampWidth || textX != stampTextX ||
                          x0 != stampX + static_cast<int>(stampCount) * stampWidth)) {
    WriteStamps(deviceY, boxHeight);
  }
  fit = Stamped::Alone;
  if (!GlyphCache::IsBlank(unit)) {
    const Glyph& glyph = glyphs_.Get(unit, TextColor::White);
    fit = FitGlyph(glyph, boxWidth, boxHeight, textX, textY);
    if (fit == Stamped::Apart) return {fit, nullptr};
    // Every cell of the run asks for the same box, so the tiles it holds stay valid.
    if (!glyph.Empty()) {
      tile = glyph.OnBlackBox(boxWidth, boxHeight, textX + glyph.left, textY + glyph.top);
    }
  }
  if (tile == nullptr) {
    const auto boxSize = static_cast<std::size_t>(boxWidth) * boxHeight;
    if (blackTile_.size() < boxSize) blackTile_.assign(boxSize, DeviceImage::kBlack);
    tile = blackTile_.data();
  }
  stampWidth = boxWidth;
  stampTextX = textX;
  return {fit, tile};
}

// Any other order of the cells' writes gives the same pixels, as their boxes do not overlap.
void TileRuns::WriteRun(int deviceY, int boxHeight) {
  std::uint8_t* bits = image_.Bits();
  const std::uint8_t* const* tiles = stamps.data();
  const std::size_t count = stampCount;
  std::uint8_t* first = image_.Line(bits, deviceY) + stampX;
  // Rows of whole device lines never straddle the ring's wrap; cells of another geometry may.
  const bool straight = image_.Line(bits, deviceY + boxHeight - 1) + stampX ==
                        first + (boxHeight - 1) * image_.stride;
  if (straight && stampWidth == 8) {
    StampTileRun8(first, image_.stride, tiles, count, boxHeight);
  } else {
    const auto width = static_cast<std::size_t>(stampWidth);
    for (int r = 0; r < boxHeight; ++r) {
      std::uint8_t* line = image_.Line(bits, deviceY + r) + stampX;
      const std::size_t offset = static_cast<std::size_t>(r) * width;
      for (std::size_t i = 0; i < count; ++i, line += width)
        std::memcpy(line, tiles[i] + offset, width);
    }
  }
  stampCount = 0;
}

}  // namespace kalvoro
