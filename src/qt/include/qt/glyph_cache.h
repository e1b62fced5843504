// The window's font and its glyphs, each rendered once and kept ready, so drawing a cell is a
// small copy of pixels and never a text layout.
#pragma once

#include <QFont>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kalvoro {

// The colours glyphs are drawn in. Boxes and lines on the client image are always black.
enum class TextColor { Black, White };

// --- Grey pixels, one byte each, as the client image holds them. ---

// Premultiplied grey ink of coverage `alpha` over `dst`, rounded: dst * (255 - alpha) / 255 + ink,
// the sum a colour blend makes on each channel of a grey pixel.
inline std::uint8_t BlendGreyOver(std::uint8_t dst, std::uint8_t ink, std::uint8_t alpha) {
  std::uint32_t t = std::uint32_t{dst} * (255u - alpha);
  t = (t + (t >> 8) + 0x80u) >> 8;
  return static_cast<std::uint8_t>(ink + t);
}

// One rendered glyph: premultiplied ARGB pixels of its ink box, placed relative to the pen, all
// in device pixels.
struct Glyph {
  int left = 0;  // from the pen position to the box's left edge
  int top = 0;   // from the text position (the top of the line) to the box's top edge
  int width = 0;
  int height = 0;
  // The row length of `pixels`: the width padded with background to a multiple of four, so
  // that rows copy in whole vector registers.
  int stride = 0;
  int advance = 0;                    // 26.6 fixed point, so a run of narrow glyphs does not drift
  std::vector<std::uint32_t> pixels;  // stride * height, row by row
  // The same pixels in grey, stride * height each: the premultiplied grey of the ink and its
  // coverage. Glyphs are white or black and rendered without subpixel colour, so the grey is
  // every channel's value.
  std::vector<std::uint8_t> grey;
  std::vector<std::uint8_t> coverage;
  // Whether every pixel is either ink or background (zero), with no partial coverage; then
  // drawing copies the ink and needs no blending.
  bool solid = true;

  bool Empty() const { return width == 0 || height == 0; }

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

class GlyphCache {
 public:
  // The font's height in client pixels: 9.75 points on the 96 dpi screen the window was laid
  // out on. It stays so whatever the screen's resolution, as the 8 x 14 cell does.
  static constexpr int kPixelSize = 13;

  // `scale` is the device pixel ratio, 1 to 3, whole or not: glyphs are rendered from the
  // outlines at kPixelSize * scale device pixels, never enlarged from smaller ones.
  explicit GlyphCache(double scale = 1.0);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // "ＭＳ ゴシック" where it exists, else the nearest Japanese gothic, else any fixed font.
  static QString ChooseFamily();

  // The font at device size: its point size is its height in device pixels. The font is
  // loaded on first use, since loading Qt's font database is most of a start-up's work and the
  // first screen is all blanks.
  const QFont& Font() const { return LoadedFont().font; }
  // Loads the font now, so that the first glyph drawn later does not wait for it.
  void Prepare() const { (void)LoadedFont(); }
  bool FontLoaded() const { return loaded_.has_value(); }
  // The font's height in device pixels, kPixelSize * Scale().
  double DevicePixelSize() const { return kPixelSize * scale_; }
  double Scale() const { return scale_; }

  // Whether a unit is a blank, which has no ink in any font: drawing its cell needs no font.
  static bool IsBlank(char16_t unit) { return unit == u' '; }

  // The glyph of one UTF-16 code unit in a text colour; rendered on first use, and at the same
  // address from then on.
  const Glyph& Get(char16_t unit, TextColor color) {
    const std::size_t c = ColorIndex(color);
    // The first 256 units, which nearly every cell holds, in one step.
    if (unit < kDirect) {
      if (const Glyph* g = direct_[c][unit]) return *g;
    } else if (const std::unique_ptr<Page>& p = pages_[c][unit >> 8]) {
      if (const std::unique_ptr<Glyph>& g = (*p)[unit & 0xff]) return *g;
    }
    return Render(unit, color);
  }

 private:
  using Page = std::array<std::unique_ptr<Glyph>, 256>;
  static constexpr char16_t kDirect = 256;

  static std::size_t ColorIndex(TextColor color) { return color == TextColor::White ? 1 : 0; }
  const Glyph& Render(char16_t unit, TextColor color);

  struct Loaded {
    QFont font;
    int ascent = 0;  // device pixels
  };
  const Loaded& LoadedFont() const;

  double scale_ = 1;
  mutable std::optional<Loaded> loaded_;
  std::array<std::array<std::unique_ptr<Page>, 256>, 2> pages_;  // owns every glyph
  std::array<std::array<const Glyph*, kDirect>, 2> direct_{};
};

}  // namespace kalvoro
