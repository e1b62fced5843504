#include "qt/font_glyph_rasterizer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kalvoro {

QString FontGlyphRasterizer::ChooseFamily() {
  // The window's own face first, by either of its names, then Japanese gothic faces with
  // half-width Latin. VL Gothic comes before IPAGothic, whose "e", "M", "W" and "&" come out
  // malformed at this size without antialiasing.
  static const char16_t* const kCandidates[] = {u"ＭＳ ゴシック", u"MS Gothic", u"VL Gothic",
                                                u"IPAGothic"};
  // Asked one by one rather than read from a list of every family, which nothing else needs.
  for (const char16_t* candidate : kCandidates) {
    QString name = QString::fromUtf16(candidate);
    if (QFontDatabase::hasFamily(name)) return name;
  }
  return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

namespace {

// Fonts are sized in points, and a point is a pixel on a 72 dpi image: so a font is as many
// device pixels high as its point size, fractions included, which QFont's pixel sizes cannot
// be. Every image glyphs are measured or drawn on is at this resolution.
constexpr int kDotsPerMeterAt72Dpi = 2835;

QImage At72Dpi(QImage image) {
  image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
  image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
  return image;
}

const QPaintDevice* MetricsDevice() {
  static const QImage device = At72Dpi(QImage(1, 1, QImage::Format_ARGB32_Premultiplied));
  return &device;
}

}  // namespace

FontGlyphRasterizer::FontGlyphRasterizer(double scale)
    : scale_(scale >= 1.0 ? std::min(scale, 3.0) : 1.0) {}

const FontGlyphRasterizer::Loaded& FontGlyphRasterizer::LoadedFont() const {
  if (loaded_) return *loaded_;
  QFont font(ChooseFamily());
  font.setPointSizeF(DevicePixelSize());
  font.setStyleHint(QFont::TypeWriter);
  font.setWeight(QFont::Normal);
  font.setKerning(false);
  // A character screen's glyphs are crisp: every pixel is ink or background, as the bitmap
  // strikes of the window's face are at this size.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  font.setHintingPreference(QFont::PreferFullHinting);
  const int ascent = static_cast<int>(std::lround(QFontMetricsF(font, MetricsDevice()).ascent()));
  return loaded_.emplace(Loaded{font, ascent});
}

Glyph FontGlyphRasterizer::Rasterize(char16_t unit, TextColor color) {
  Glyph glyph;
  const QString text(QChar(static_cast<ushort>(unit)));
  const Loaded& loaded = LoadedFont();
  const QFontMetricsF metrics(loaded.font, MetricsDevice());
  glyph.advance = static_cast<int>(std::lround(metrics.horizontalAdvance(text) * 64));

  // Rendered on a transparent scratch image with room for overhangs on every side, then cut to
  // the box of pixels that carry ink.
  const int size = static_cast<int>(std::ceil(DevicePixelSize()));
  const int pad = size;
  const int scratchWidth = 2 * size + 2 * pad;
  const int scratchHeight = static_cast<int>(std::ceil(metrics.height())) + 2 * pad;
  QImage scratch =
      At72Dpi(QImage(scratchWidth, scratchHeight, QImage::Format_ARGB32_Premultiplied));
  scratch.fill(Qt::transparent);
  {
    QPainter painter(&scratch);
    painter.setFont(loaded.font);
    painter.setPen(color == TextColor::White ? Qt::white : Qt::black);
    painter.drawText(QPointF(pad, pad + loaded.ascent), text);
  }

  int x0 = scratchWidth, y0 = scratchHeight, x1 = -1, y1 = -1;
  for (int y = 0; y < scratchHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(scratch.constScanLine(y));
    for (int x = 0; x < scratchWidth; ++x) {
      if (row[x] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 >= 0) {
    glyph.SetInkBox(x0 - pad, y0 - pad, x1 - x0 + 1, y1 - y0 + 1);
    for (int y = 0; y < glyph.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(scratch.constScanLine(y0 + y));
      for (int x = 0; x < glyph.width; ++x) {
        const std::uint32_t pixel = row[x0 + x];
        // Luminance weights that sum to one, so a grey pixel keeps its exact value.
        glyph.SetPixel(x, y, static_cast<std::uint8_t>(qGray(static_cast<QRgb>(pixel))),
                       static_cast<std::uint8_t>(pixel >> 24));
      }
    }
  }
  return glyph;
}

}  // namespace kalvoro
