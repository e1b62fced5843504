// What a platform provides for glyphs: the ink of one code unit, rendered from its fonts.
#pragma once

#include "drawing/glyph.h"

namespace kalvoro {

// Asked once for each unit and colour, when a cell first needs it; the glyph cache keeps the
// answer, so a rasteriser may be slow.
class GlyphRasterizer {
 public:
  virtual ~GlyphRasterizer() = default;

  // The glyph of one UTF-16 code unit, in device pixels at the scale the rasteriser was made
  // for. A blank has no ink.
  virtual Glyph Rasterize(char16_t unit, TextColor color) = 0;
  // Loads what rendering needs (a font) now, so that the first glyph drawn does not wait.
  virtual void Prepare() {}
  virtual bool Prepared() const { return true; }
};

}  // namespace kalvoro
