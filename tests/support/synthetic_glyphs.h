// Glyphs drawn from rules instead of a font, the same on every machine: shapes whose ink stays
// in its 8 x 14 cell, leaves it rightwards, downwards into the row below, upwards or leftwards,
// with partial coverage or none at all, at any scale from 1 to 3.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "drawing/glyph_rasterizer.h"

namespace kalvoro {

class SyntheticGlyphs : public GlyphRasterizer {
 public:
  explicit SyntheticGlyphs(double scale = 1.0) : scale_(std::clamp(scale, 1.0, 3.0)) {}

  // Ink boxes in client pixels from the pen at the top of the line, as a 13-pixel font would
  // place them in an 8 x 14 cell whose text starts one pixel down.
  Glyph Rasterize(char16_t unit, TextColor color) override {
    ++rasterized;
    Glyph glyph;
    glyph.advance = static_cast<int>(std::lround(8 * scale_ * 64));
    if (unit == u' ') return glyph;
    Shape shape = ShapeOf(unit);
    if (shape.wide) glyph.advance *= 2;
    const int x0 = Device(shape.left);
    const int y0 = Device(shape.top);
    glyph.SetInkBox(x0, y0, Device(shape.left + shape.width) - x0,
                    Device(shape.top + shape.height) - y0);
    for (int y = 0; y < glyph.height; ++y) {
      for (int x = 0; x < glyph.width; ++x) {
        // A pattern from the unit, so that two glyphs of one box still differ; a frame of ink
        // round it, so that every edge of the box carries some.
        const bool edge = x == 0 || y == 0 || x == glyph.width - 1 || y == glyph.height - 1;
        const unsigned bits = (unit * 2654435761u) >> ((x + 3 * y) % 24);
        std::uint8_t alpha = edge || (bits & 1u) != 0 ? 255 : 0;
        if (shape.partial && alpha != 0 && (x + y) % 3 == 0) alpha = 96;
        const std::uint8_t grey = color == TextColor::White ? alpha : 0;
        glyph.SetPixel(x, y, grey, alpha);
      }
    }
    return glyph;
  }

  int rasterized = 0;  // how many glyphs were asked for

 private:
  struct Shape {
    int left = 1;
    int top = 2;
    int width = 6;
    int height = 9;
    bool partial = false;
    bool wide = false;
  };
  static Shape ShapeOf(char16_t unit) {
    switch (unit) {
      case u'g':
      case u'j':
      case u'p':
      case u'q':
      case u'y':
        return {1, 4, 6, 12};  // a descender, two pixels into the row below
      case u'|':
        return {3, 0, 2, 15};  // the whole line and one pixel more
      case u'_':
        return {0, 12, 8, 2};  // only its last line below the cell
      case u',':
        return {2, 9, 3, 6, true};
      case u'%':
        return {0, 0, 8, 13, true};  // the whole box, half covered
      case 0x00C5:
        return {1, -2, 6, 13};  // a ring above the cell
      case 0x20D0:
        return {-4, 0, 6, 3};  // a combining arrow over the cell before
      case 0x3042:
      case 0x6F22:
      case 0xFF37:
        return {1, 1, 14, 11, false, true};  // wide: into the next cell
      default:
        if (unit >= 0x0300 && unit < 0x0370) return {-5, 1, 4, 3};  // combining marks
        if (unit >= 0x1100) return {1, 1, 14, 11, unit % 2 == 0, true};
        if (unit < 0x20) return {2, 3, 4, 7, true};
        return {1, 2 + unit % 2, 6, 9 - unit % 3, unit % 5 == 0};
    }
  }
  int Device(int v) const { return static_cast<int>(std::lround(v * scale_)); }

  double scale_;
};

}  // namespace kalvoro
