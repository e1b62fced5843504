#include "qt/glyph_cache.h"

#include <QImage>

#include <gtest/gtest.h>

#include <QFontInfo>

#include <cstdint>

namespace kalvoro {
namespace {

struct ScaleCase {
  double scale;
  double devicePixels;
};

class FontSizeTable : public ::testing::TestWithParam<ScaleCase> {};

// 13 client pixels, rendered at the screen's device pixels, fractions included; a ratio out of
// range is taken as the nearest one the canvas supports.
TEST_P(FontSizeTable, IsThirteenClientPixelsAtTheDeviceResolution) {
  const ScaleCase& c = GetParam();
  GlyphCache glyphs(c.scale);
  EXPECT_DOUBLE_EQ(glyphs.DevicePixelSize(), c.devicePixels);
  EXPECT_DOUBLE_EQ(glyphs.Scale() * GlyphCache::kPixelSize, c.devicePixels);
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
      const std::uint32_t pixel = glyph.pixels[static_cast<std::size_t>(y) * glyph.stride + x];
      image.setPixel(x, y, (pixel >> 24) >= 128 ? 0xff000000u : 0xffffffffu);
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
  GlyphCache small(1.0);
  GlyphCache large(scale);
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
  const QString family = GlyphCache::ChooseFamily();
  EXPECT_FALSE(family.isEmpty());
  EXPECT_EQ(GlyphCache(1.0).Font().family(), family);
  // The face chosen is the one that matching settles on, not a name substituted by another.
  EXPECT_EQ(QFontInfo(GlyphCache(1.0).Font()).family().compare(family, Qt::CaseInsensitive), 0)
      << QFontInfo(GlyphCache(1.0).Font()).family().toStdString();
}

TEST(GlyphCacheTest, ABlankHasNoInk) {
  GlyphCache glyphs;
  for (TextColor color : {TextColor::White, TextColor::Black}) {
    const Glyph& blank = glyphs.Get(u' ', color);
    EXPECT_TRUE(blank.Empty());
    EXPECT_GT(blank.advance, 0);
  }
}

// The cell is 8 x 14 pixels and a glyph starts one pixel below its top.
TEST(GlyphCacheTest, ALatinCapitalFitsItsCell) {
  GlyphCache glyphs;
  const Glyph& a = glyphs.Get(u'A', TextColor::White);
  ASSERT_FALSE(a.Empty());
  EXPECT_GE(a.left, 0);
  EXPECT_LE(a.left + a.width, 8);
  EXPECT_GE(a.top, 0);
  EXPECT_LE(a.top + a.height, 13);
}

TEST(GlyphCacheTest, BothColoursHaveTheSameInk) {
  GlyphCache glyphs;
  const Glyph& white = glyphs.Get(u'W', TextColor::White);
  const Glyph& black = glyphs.Get(u'W', TextColor::Black);
  ASSERT_FALSE(white.Empty());
  ASSERT_EQ(white.pixels.size(), black.pixels.size());
  EXPECT_EQ(white.left, black.left);
  EXPECT_EQ(white.top, black.top);
  for (std::size_t i = 0; i < white.pixels.size(); ++i) {
    const std::uint32_t w = white.pixels[i];
    const std::uint32_t b = black.pixels[i];
    const std::uint32_t alpha = w >> 24;
    ASSERT_EQ(alpha, b >> 24) << i;
    // Premultiplied: white ink carries its alpha in every channel, black ink in none.
    EXPECT_EQ(w, alpha * 0x01010101u) << i;
    EXPECT_EQ(b & 0x00ffffffu, 0u) << i;
    // The grey pixels the client image takes: the channel's value and the coverage.
    EXPECT_EQ(white.grey[i], alpha) << i;
    EXPECT_EQ(black.grey[i], 0) << i;
    EXPECT_EQ(white.coverage[i], alpha) << i;
    EXPECT_EQ(black.coverage[i], alpha) << i;
  }
}

// Drawing a text looks glyphs up one after another; those already handed out must stay valid.
TEST(GlyphCacheTest, GlyphsStayWhereTheyAreWhileOthersAreRendered) {
  GlyphCache glyphs;
  const Glyph* first = &glyphs.Get(u'x', TextColor::White);
  for (char16_t unit = 0x3040; unit < 0x3100; ++unit)
    glyphs.Get(unit, TextColor::White);
  for (char16_t unit = u'a'; unit <= u'z'; ++unit)
    glyphs.Get(unit, TextColor::White);
  EXPECT_EQ(&glyphs.Get(u'x', TextColor::White), first);
  EXPECT_FALSE(first->Empty());
}

TEST(GlyphCacheTest, TheFontIsLoadedOnlyForAGlyphWithInk) {
  // Blanks are drawn without the font, which is what keeps it out of the start-up.
  GlyphCache glyphs(1.0);
  EXPECT_FALSE(glyphs.FontLoaded());
  EXPECT_DOUBLE_EQ(glyphs.DevicePixelSize(), GlyphCache::kPixelSize);
  EXPECT_FALSE(glyphs.FontLoaded());
  EXPECT_TRUE(glyphs.Get(u'a', TextColor::White).width > 0);
  EXPECT_TRUE(glyphs.FontLoaded());
  // The blank needs no font because it has no ink in the font that is chosen.
  EXPECT_TRUE(GlyphCache::IsBlank(u' '));
  EXPECT_TRUE(glyphs.Get(u' ', TextColor::White).Empty());
}

}  // namespace
}  // namespace kalvoro
