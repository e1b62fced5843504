#include "qt/glyph_cache.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <cstdint>

namespace kalvoro {
namespace {

struct DpiCase {
  double dpi;
  int pixels;
};

class FontSizeTable : public ::testing::TestWithParam<DpiCase> {};

// 9.75 points at the screen's resolution: 13 pixels on an ordinary 96 dpi screen.
TEST_P(FontSizeTable, TurnsPointsIntoPixelsAtTheScreensResolution) {
  const DpiCase& c = GetParam();
  GlyphCache glyphs(c.dpi, 1);
  EXPECT_EQ(glyphs.PixelSize(), c.pixels);
  EXPECT_EQ(glyphs.Font().pixelSize(), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Screens, FontSizeTable,
                         ::testing::Values(DpiCase{96, 13}, DpiCase{72, 10}, DpiCase{120, 16},
                                           DpiCase{144, 20}, DpiCase{0, 13}));

TEST(GlyphCacheTest, RendersAtTheDevicePixelRatio) {
  GlyphCache glyphs(96, 2);
  EXPECT_EQ(glyphs.PixelSize(), 13);
  EXPECT_EQ(glyphs.Font().pixelSize(), 26);
}

TEST(GlyphCacheTest, PrefersAJapaneseGothicFace) {
  const QString family = GlyphCache::ChooseFamily();
  EXPECT_FALSE(family.isEmpty());
  EXPECT_EQ(GlyphCache(96, 1).Font().family(), family);
  // The face chosen is the one that matching settles on, not a name substituted by another.
  EXPECT_EQ(QFontInfo(GlyphCache(96, 1).Font()).family().compare(family, Qt::CaseInsensitive), 0)
      << QFontInfo(GlyphCache(96, 1).Font()).family().toStdString();
}

TEST(GlyphCacheTest, ABlankHasNoInk) {
  GlyphCache glyphs(96, 1);
  for (TextColor color : {TextColor::White, TextColor::Black}) {
    const Glyph& blank = glyphs.Get(u' ', color);
    EXPECT_TRUE(blank.Empty());
    EXPECT_GT(blank.advance, 0);
  }
}

// The cell is 8 x 14 pixels and a glyph starts one pixel below its top.
TEST(GlyphCacheTest, ALatinCapitalFitsItsCell) {
  GlyphCache glyphs(96, 1);
  const Glyph& a = glyphs.Get(u'A', TextColor::White);
  ASSERT_FALSE(a.Empty());
  EXPECT_GE(a.left, 0);
  EXPECT_LE(a.left + a.width, 8);
  EXPECT_GE(a.top, 0);
  EXPECT_LE(a.top + a.height, 13);
}

TEST(GlyphCacheTest, BothColoursHaveTheSameInk) {
  GlyphCache glyphs(96, 1);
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
  }
}

// Drawing a text looks glyphs up one after another; those already handed out must stay valid.
TEST(GlyphCacheTest, GlyphsStayWhereTheyAreWhileOthersAreRendered) {
  GlyphCache glyphs(96, 1);
  const Glyph* first = &glyphs.Get(u'x', TextColor::White);
  for (char16_t unit = 0x3040; unit < 0x3100; ++unit)
    glyphs.Get(unit, TextColor::White);
  for (char16_t unit = u'a'; unit <= u'z'; ++unit)
    glyphs.Get(unit, TextColor::White);
  EXPECT_EQ(&glyphs.Get(u'x', TextColor::White), first);
  EXPECT_FALSE(first->Empty());
}

}  // namespace
}  // namespace kalvoro
