// Runs of cells waiting to be written into the image as pre-drawn tiles, and the tiles
// themselves: a box with its glyph, one copy a cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cell_record.h"
#include "device_image.h"
#include "drawing/glyph_cache.h"
#include "drawing/tile_stamp.h"
#include "screen/window_host.h"

namespace kalvoro {

class TileRuns {
 public:
  // A unit whose cells the quick path of DrawCells cannot take.
  static constexpr std::int32_t kNotQuick = -1;
  // How a glyph's ink lies in its box: inside it; leaving it only downwards (Below) or also
  // upwards (Spilled), for rows above and below to take; or sideways, so drawn Apart.
  enum class Stamped : std::uint8_t { Unknown, Alone, Below, Spilled, Apart };

  // At a whole scale every cell has the same box and glyph offset: the cells of the first
  // units, which nearly every cell holds, then find their tile and how it fits in one look-up.
  struct CellTiles {
    static constexpr char16_t kUnits = 256;
    int boxWidth = 0;
    int boxHeight = 0;
    int textX = 0;
    int textY = 0;
    std::size_t boxSize = 0;
    std::array<Stamped, kUnits> fit{};
    // By code, the line-end marker as a blank: what the record holds for a cell the quick
    // path drew, the unit for a tile that holds all its ink, with kInkBeyond and
    // kInkHeldBelow for one whose ink also falls on the cell below and no further; kNotQuick
    // for the rest and for units not yet seen. The record's unit picks the cell's tile.
    std::array<std::int32_t, kUnits> quick{};
    // The same for runs of cells taken together.
    ReadyCells ready;
    std::vector<std::uint8_t> pixels;  // kUnits tiles of boxWidth * boxHeight
  };

  // A cell's tile and how its glyph's ink lies in it; no tile when Apart.
  struct CellTile {
    Stamped fit = Stamped::Unknown;
    const std::uint8_t* tile = nullptr;
  };

  TileRuns(DeviceImage& image, GlyphCache& glyphs) : image_(image), glyphs_(glyphs) {}

  // Whether a cell's record is that of a glyph whose ink below is held rather than written.
  static bool HeldKind(std::int32_t record) {
    return record != kNotQuick && (record & CellRecord::kInkHeldBelow) != 0;
  }
  // How a glyph's ink lies in a box with the glyph's text position at (textX, textY).
  static Stamped FitGlyph(const Glyph& glyph, int boxWidth, int boxHeight, int textX, int textY);

  // The box and glyph offset of every cell at a whole scale, in device pixels.
  void UseCellTiles(int boxWidth, int boxHeight, int textX, int textY);
  // The tile of a cell whose box starts at device x `x0`, client x `x` and device line
  // `deviceY`; a run of another box is written first.
  CellTile TileFor(const CellGeometry& cell, int x, int x0, int deviceY, int boxHeight, int textY,
                   char16_t unit);
  // Adds a tile to the run, whose room DrawCells made first.
  void Add(int x0, const std::uint8_t* tile) {
    if (stampCount == 0) stampX = x0;
    stamps[stampCount++] = tile;
  }
  // Writes the run waiting into the band of lines from `deviceY`.
  void WriteStamps(int deviceY, int boxHeight) {
    if (stampCount != 0) WriteRun(deviceY, boxHeight);
  }

  // The cells of a run DrawCells has not yet written: side by side from device x `stampX`,
  // with boxes of one width and the same glyph offset, so that a glyph's tile is the same for
  // each of them. A blank's tile is a black box. The first `stampCount` entries are the run;
  // DrawCells makes room for all its cells first, so adding one is a plain store.
  std::vector<const std::uint8_t*> stamps;
  std::size_t stampCount = 0;
  int stampX = 0;
  int stampWidth = 0;
  int stampTextX = 0;
  CellTiles cellTiles;

 private:
  Stamped MakeCellTile(char16_t unit);
  void WriteRun(int deviceY, int boxHeight);

  DeviceImage& image_;
  GlyphCache& glyphs_;
  std::vector<std::uint8_t> blackTile_;
};

}  // namespace kalvoro
