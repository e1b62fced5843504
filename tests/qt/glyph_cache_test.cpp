// The window's glyphs as Qt's fonts render them, looked up through the glyph cache.
#include <QFontInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/glyph_cache.h"
#include "qt/font_glyph_rasterizer.h"

namespace kalvoro {
namespace {

// The font's glyphs at a scale, each rendered once.
struct FontGlyphs {
  explicit FontGlyphs(double scale = 1.0) : rasterizer(scale) {}
  const Glyph& Get(char16_t unit, TextColor color) { return cache.Get(unit, color); }
  FontGlyphRasterizer rasterizer;
  GlyphCache cache{rasterizer};
};

struct ScaleCase {
  double scale;
  double devicePixels;
};

class FontSizeTable : public ::testing::TestWithParam<ScaleCase> {};

// 13 client pixels, rendered at the screen's device pixels, fractions included; a ratio out of
// range is taken as the nearest one the canvas supports.
TEST_P(FontSizeTable, IsThirteenClientPixelsAtTheDeviceResolution) {
  const ScaleCase& c = GetParam();
  const FontGlyphRasterizer glyphs(c.scale);
  EXPECT_DOUBLE_EQ(glyphs.DevicePixelSize(), c.devicePixels);
  EXPECT_DOUBLE_EQ(glyphs.Scale() * FontGlyphRasterizer::kPixelSize, c.devicePixels);
}

INSTANTIATE_TEST_SUITE_P(Screens, FontSizeTable,
                         ::testing::Values(ScaleCase{1, 13}, ScaleCase{1.25, 16.25},
                                           ScaleCase{1.5, 19.5}, ScaleCase{2, 26}, ScaleCase{3, 39},
                                           ScaleCase{0, 13}, ScaleCase{4, 39}));

// The ink of a glyph as an image, black on white, one device pixel a pixel.
QImage InkImage(const Glyph& glyph) {
  QImage image(glyph.width, glyph.height, QImage::Format_RGB32);
  for (int y = 0; y < glyph.height; ++y) {
    for (int x = 0; x < glyph.width; ++x) {
      const std::uint8_t alpha = glyph.coverage[static_cast<std::size_t>(y) * glyph.stride + x];
      image.setPixel(x, y, alpha >= 128 ? 0xff000000u : 0xffffffffu);
    }
  }
  return image;
}

class ScaledGlyphTable : public ::testing::TestWithParam<double> {};

// At a higher ratio a glyph is drawn afresh from its outline: about as many times larger as the
// ratio, and not the small glyph with its pixels enlarged, whose strokes would all be as thick
// as the ratio rounds a pixel to.
TEST_P(ScaledGlyphTable, IsRenderedAtTheDeviceSizeNotEnlarged) {
  const double scale = GetParam();
  FontGlyphs small(1.0);
  FontGlyphs large(scale);
  for (const char16_t unit : {u'e', u'*', u'8', u'A'}) {
    const Glyph& one = small.Get(unit, TextColor::White);
    const Glyph& many = large.Get(unit, TextColor::White);
    ASSERT_FALSE(one.Empty());
    ASSERT_FALSE(many.Empty());
    EXPECT_NEAR(many.height, one.height * scale, 1.5 * scale) << char(unit);
    EXPECT_NEAR(many.advance / 64.0, one.advance / 64.0 * scale, scale) << char(unit);

    const QImage enlarged = InkImage(one).scaled(many.width, many.height, Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation);
    EXPECT_NE(InkImage(many), enlarged) << char(unit);
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScaledGlyphTable, ::testing::Values(1.25, 1.5, 2.0, 3.0));

TEST(GlyphCacheTest, PrefersAJapaneseGothicFace) {
  const QString family = FontGlyphRasterizer::ChooseFamily();
  EXPECT_FALSE(family.isEmpty());
  const FontGlyphRasterizer glyphs(1.0);
  EXPECT_EQ(glyphs.Font().family(), family);
  // The face chosen is the one that matching settles on, not a name substituted by another.
  EXPECT_EQ(QFontInfo(glyphs.Font()).family().compare(family, Qt::CaseInsensitive), 0)
      << QFontInfo(glyphs.Font()).family().toStdString();
}

TEST(GlyphCacheTest, ABlankHasNoInk) {
  FontGlyphs glyphs;
  for (TextColor color : {TextColor::White, TextColor::Black}) {
    const Glyph& blank = glyphs.Get(u' ', color);
    EXPECT_TRUE(blank.Empty());
    EXPECT_GT(blank.advance, 0);
  }
}

// The cell is 8 x 14 pixels and a glyph starts one pixel below its top.
TEST(GlyphCacheTest, ALatinCapitalFitsItsCell) {
  FontGlyphs glyphs;
  const Glyph& a = glyphs.Get(u'A', TextColor::White);
  ASSERT_FALSE(a.Empty());
  EXPECT_GE(a.left, 0);
  EXPECT_LE(a.left + a.width, 8);
  EXPECT_GE(a.top, 0);
  EXPECT_LE(a.top + a.height, 13);
}

TEST(GlyphCacheTest, BothColoursHaveTheSameInk) {
  FontGlyphs glyphs;
  const Glyph& white = glyphs.Get(u'W', TextColor::White);
  const Glyph& black = glyphs.Get(u'W', TextColor::Black);
  ASSERT_FALSE(white.Empty());
  ASSERT_EQ(white.coverage.size(), black.coverage.size());
  EXPECT_EQ(white.left, black.left);
  EXPECT_EQ(white.top, black.top);
  for (std::size_t i = 0; i < white.coverage.size(); ++i) {
    const std::uint8_t alpha = white.coverage[i];
    // Premultiplied grey: white ink is its coverage, black ink none.
    EXPECT_EQ(white.grey[i], alpha) << i;
    EXPECT_EQ(black.grey[i], 0) << i;
    EXPECT_EQ(white.coverage[i], alpha) << i;
    EXPECT_EQ(black.coverage[i], alpha) << i;
  }
}

TEST(GlyphCacheTest, TheFontIsLoadedOnlyForAGlyphWithInk) {
  // Blanks are drawn without the font, which is what keeps it out of the start-up.
  FontGlyphs glyphs(1.0);
  EXPECT_FALSE(glyphs.rasterizer.Prepared());
  EXPECT_DOUBLE_EQ(glyphs.rasterizer.DevicePixelSize(), FontGlyphRasterizer::kPixelSize);
  EXPECT_FALSE(glyphs.rasterizer.Prepared());
  EXPECT_TRUE(glyphs.Get(u'a', TextColor::White).width > 0);
  EXPECT_TRUE(glyphs.rasterizer.Prepared());
  // The blank needs no font because it has no ink in the font that is chosen.
  EXPECT_TRUE(GlyphCache::IsBlank(u' '));
  EXPECT_TRUE(glyphs.Get(u' ', TextColor::White).Empty());
}

}  // namespace
}  // namespace kalvoro
