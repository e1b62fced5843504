// Renders the window's glyphs from Qt's fonts, one code unit at a time, for the glyph cache.
#pragma once

#include <QFont>
#include <QString>

#include <optional>

#include "drawing/glyph_rasterizer.h"

namespace kalvoro {

class FontGlyphRasterizer : public GlyphRasterizer {
 public:
  // The font's height in client pixels: 9.75 points on the 96 dpi screen the window was laid
  // out on. It stays so whatever the screen's resolution, as the 8 x 14 cell does.
  static constexpr int kPixelSize = 13;

  // `scale` is the device pixel ratio, 1 to 3, whole or not: glyphs are rendered from the
  // outlines at kPixelSize * scale device pixels, never enlarged from smaller ones.
  explicit FontGlyphRasterizer(double scale = 1.0);

  // "ＭＳ ゴシック" where it exists, else the nearest Japanese gothic, else any fixed font.
  static QString ChooseFamily();

  // The font at device size: its point size is its height in device pixels. The font is
  // loaded on first use, since loading Qt's font database is most of a start-up's work and the
  // first screen is all blanks.
  const QFont& Font() const { return LoadedFont().font; }
  // The font's height in device pixels, kPixelSize * Scale().
  double DevicePixelSize() const { return kPixelSize * scale_; }
  double Scale() const { return scale_; }

  // GlyphRasterizer
  Glyph Rasterize(char16_t unit, TextColor color) override;
  void Prepare() override { (void)LoadedFont(); }
  bool Prepared() const override { return loaded_.has_value(); }

 private:
  struct Loaded {
    QFont font;
    int ascent = 0;  // device pixels
  };
  const Loaded& LoadedFont() const;

  double scale_ = 1;
  mutable std::optional<Loaded> loaded_;
};

}  // namespace kalvoro
