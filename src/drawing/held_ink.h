// Ink that leaves its cell: the ink below a row of glyphs, held until the next drawing shows
// whether the row below wipes it, and the ink of a glyph beyond its row's band.
#pragma once

#include "cell_record.h"
#include "device_image.h"
#include "drawing/glyph_cache.h"
#include "tile_runs.h"

namespace kalvoro {

// Ink that the glyphs drawn in some columns of a row drop on the row below, not yet written.
// The row below holds no revision, so a host draws that row next, as a redraw of every cell
// does; the cells it covers then end showing their own drawings, which is what their boxes
// over the ink would leave, so the ink under them is dropped. Anything else that draws or
// reads the image writes it first, and only then are the cells it falls on unknown.
class HeldInk {
 public:
  HeldInk(DeviceImage& image, CellRecord& record, const TileRuns& tiles, GlyphCache& glyphs)
      : image_(image), record_(record), tiles_(tiles), glyphs_(glyphs) {}

  bool Pending() const { return spillFrom_ < spillTo_; }
  // Forgets what is held, for an image about to be filled over.
  void Drop() { spillFrom_ = spillTo_ = 0; }
  // The ink of a glyph whose tile went into the box at device (x0, deviceY), at a whole scale,
  // outside the band of its row: the tile holds the rest. Returns the device pixels written.
  PixelRect InkBeyondBand(char16_t unit, int x0, int deviceY);
  // Columns from <= c < to of `row` were just drawn, some with ink below them: it is held, or
  // written at once.
  void SpillCells(int row, int from, int to, bool hold);
  // Drops the held ink a drawing of `count` cells of `row` from `firstColumn` covers, and
  // writes the rest.
  void DropUnder(int row, int firstColumn, std::size_t count);
  void Write();

 private:
  void InkCells(int row, int from, int to);

  DeviceImage& image_;
  CellRecord& record_;
  const TileRuns& tiles_;
  GlyphCache& glyphs_;
  // The held ink is that of columns spillFrom_ <= c < spillTo_ of row spillRow_; none when the
  // columns are empty.
  int spillRow_ = 0;
  int spillFrom_ = 0;
  int spillTo_ = 0;
};

}  // namespace kalvoro
