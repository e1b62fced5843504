// One glyph's ink as grey pixels and coverage, ready to be copied into a grey image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvoro {

// The colours glyphs are drawn in. Boxes and lines on the client image are always black.
enum class TextColor { Black, White };

// Premultiplied grey ink of coverage `alpha` over `dst`, rounded: dst * (255 - alpha) / 255 + ink,
// the sum a colour blend makes on each channel of a grey pixel.
inline std::uint8_t BlendGreyOver(std::uint8_t dst, std::uint8_t ink, std::uint8_t alpha) {
  std::uint32_t t = std::uint32_t{dst} * (255u - alpha);
  t = (t + (t >> 8) + 0x80u) >> 8;
  return static_cast<std::uint8_t>(ink + t);
}

// One rendered glyph: the pixels of its ink box, placed relative to the pen, all in device
// pixels.
struct Glyph {
  int left = 0;  // from the pen position to the box's left edge
  int top = 0;   // from the text position (the top of the line) to the box's top edge
  int width = 0;
  int height = 0;
  // The row length of the pixels: the width padded with background to a multiple of four, so
  // that rows copy in whole vector registers.
  int stride = 0;
  int advance = 0;  // 26.6 fixed point, so a run of narrow glyphs does not drift
  // stride * height each, row by row: the premultiplied grey of the ink and its coverage.
  // Glyphs are white or black without subpixel colour, so the grey is every channel's value.
  std::vector<std::uint8_t> grey;
  std::vector<std::uint8_t> coverage;
  // Whether every pixel is either ink or background (zero), with no partial coverage; then
  // drawing copies the ink and needs no blending.
  bool solid = true;

  bool Empty() const { return width == 0 || height == 0; }

  // Sizes the ink box and clears its pixels to background.
  void SetInkBox(int inkLeft, int inkTop, int inkWidth, int inkHeight);
  // Sets one pixel of the ink box, keeping `solid` true to what the pixels hold.
  void SetPixel(int x, int y, std::uint8_t greyValue, std::uint8_t alpha) {
    const auto i = static_cast<std::size_t>(y) * stride + x;
    grey[i] = greyValue;
    coverage[i] = alpha;
    solid = solid && (alpha == 0 || alpha == 255);
  }

  // The glyph already drawn in grey on a black box of `width` x `height` with its ink box at
  // (x, y), the ink outside the box cut off; kept for the box it was last asked for, since
  // every cell is drawn the same way. Asking for another box makes an earlier answer invalid.
  const std::uint8_t* OnBlackBox(int boxWidth, int boxHeight, int x, int y) const {
    const Tile& t = tile_;
    if (t.width == boxWidth && t.height == boxHeight && t.x == x && t.y == y) {
      return t.pixels.data();
    }
    return MakeTile(boxWidth, boxHeight, x, y);
  }

 private:
  const std::uint8_t* MakeTile(int boxWidth, int boxHeight, int x, int y) const;

  struct Tile {
    int width = -1;
    int height = -1;
    int x = 0;
    int y = 0;
    std::vector<std::uint8_t> pixels;
  };
  mutable Tile tile_;
};

// Ink of `count` pixels of a glyph from pixel `first` on, over `dst`.
inline void InkGlyphLine(std::uint8_t* dst, const Glyph& glyph, std::size_t first, int count) {
  const std::uint8_t* grey = glyph.grey.data() + first;
  const std::uint8_t* coverage = glyph.coverage.data() + first;
  if (glyph.solid) {
    // All or nothing: the coverage is a mask.
    for (int i = 0; i < count; ++i)
      dst[i] = static_cast<std::uint8_t>((dst[i] & ~coverage[i]) | grey[i]);
  } else {
    for (int i = 0; i < count; ++i)
      dst[i] = BlendGreyOver(dst[i], grey[i], coverage[i]);
  }
}

}  // namespace kalvoro
