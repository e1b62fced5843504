// The glyphs the image is drawn with, each rasterised once and kept at one address, so drawing
// a cell is a table look-up and a small copy of pixels, never a call into the platform.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "drawing/glyph.h"
#include "drawing/glyph_rasterizer.h"

namespace kalvoro {

class GlyphCache {
 public:
  explicit GlyphCache(GlyphRasterizer& rasterizer) : rasterizer_(rasterizer) {}
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Whether a unit is a blank, which has no ink in any font: drawing its cell needs no font.
  static bool IsBlank(char16_t unit) { return unit == u' '; }

  void Prepare() { rasterizer_.Prepare(); }
  bool Prepared() const { return rasterizer_.Prepared(); }

  // The glyph of one UTF-16 code unit in a text colour; rasterised on first use, and at the
  // same address from then on.
  const Glyph& Get(char16_t unit, TextColor color) {
    const std::size_t c = ColorIndex(color);
    // The first 256 units, which nearly every cell holds, in one step.
    if (unit < kDirect) {
      if (const Glyph* g = direct_[c][unit]) return *g;
    } else if (const std::unique_ptr<Page>& p = pages_[c][unit >> 8]) {
      if (const std::unique_ptr<Glyph>& g = (*p)[unit & 0xff]) return *g;
    }
    return Add(unit, color);
  }

 private:
  using Page = std::array<std::unique_ptr<Glyph>, 256>;
  static constexpr char16_t kDirect = 256;

  static std::size_t ColorIndex(TextColor color) { return color == TextColor::White ? 1 : 0; }
  const Glyph& Add(char16_t unit, TextColor color);

  GlyphRasterizer& rasterizer_;
  std::array<std::array<std::unique_ptr<Page>, 256>, 2> pages_;  // owns every glyph
  std::array<std::array<const Glyph*, kDirect>, 2> direct_{};
};

}  // namespace kalvoro
