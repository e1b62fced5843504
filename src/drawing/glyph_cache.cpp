/*
 * Rasterises a glyph that Get missed and stores it by page.
 */
#include "drawing/glyph_cache.h"

#include <utility>

namespace kalvoro {

const Glyph& GlyphCache::Add(char16_t unit, TextColor color) {
  auto glyph = std::make_unique<Glyph>(rasterizer_.Rasterize(unit, color));
  std::unique_ptr<Page>& page = pages_[ColorIndex(color)][unit >> 8];
  if (!page) page = std::make_unique<Page>();
  std::unique_ptr<Glyph>& slot = (*page)[unit & 0xff];
  slot = std::move(glyph);
  // Get checks only direct_ for these units, so without this each call would rasterise again.
  if (unit < kDirect) direct_[ColorIndex(color)][unit] = slot.get();
  return *slot;
}

}  // namespace kalvoro
