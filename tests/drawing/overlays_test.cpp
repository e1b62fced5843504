// The elements above the image compose over it as every front end shows them: lines above the
// image, the selection inverting what lies under it, the cursor block inverting all of it; and
// each change reports where the picture changed.
#include "drawing/overlays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/drawing_host.h"
#include "support/synthetic_glyphs.h"

namespace kalvoro {
namespace {

bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
}

class OverlaysTable : public ::testing::TestWithParam<double> {};

// Over a screen of glyphs: each pixel of the composed picture is the image's (black past the
// cells), the line's grey on a line, inverted once for each of the selection and the cursor
// block it lies in.
TEST_P(OverlaysTable, ComposeInvertsUnderTheSelectionAndTheCursorBlock) {
  const double scale = GetParam();
  SyntheticGlyphs glyphs(scale);
  ClientImage image(glyphs, scale);
  image.SetCellGeometry({8, 14, 0, 1});
  image.Resize(60, 45);  // 7 x 3 cells and a margin
  const std::vector<std::int16_t> row = {u'a', u'g', u'%', u'W', u'|', u'x', u'y'};
  for (int r = 0; r < 3; ++r)
    image.DrawCells({0, r}, row);
  Overlays overlays(image);
  overlays.SetBorderLines({{56, 0, 56, 42}, {0, 42, 56, 42}});
  const PixelRect selection[] = {{4, 3, 30, 20}, {0, 30, 12, 14}};
  overlays.SetSelectionBlocks(selection);
  overlays.SetCursorBlockSize(8, 14);
  overlays.MoveCursorBlock(24, 14);  // over the first block's lower edge

  const PixelRect area = image.DeviceRect({0, 0, 60, 45});
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(area.width) * area.height);
  overlays.Compose(area, picture.data(), area.width);

  const GreyImage& pixels = image.UnwoundPixels();
  const PixelRect line1 = image.DeviceRect({56, 0, 1, 43});
  const PixelRect line2 = image.DeviceRect({0, 42, 57, 1});
  const PixelRect block = image.DeviceRect({24, 14, 8, 14});
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      std::uint8_t expected =
          x < pixels.Width() && y < pixels.Height() ? pixels.Line(y)[x] : std::uint8_t{0};
      if (Inside(line1, x, y) || Inside(line2, x, y)) expected = Overlays::kLineGrey;
      int inversions = Inside(block, x, y) ? 1 : 0;
      for (const PixelRect& s : selection)
        inversions += Inside(image.DeviceRect(s), x, y) ? 1 : 0;
      if (inversions % 2 == 1) expected = static_cast<std::uint8_t>(255 - expected);
      ASSERT_EQ(picture[static_cast<std::size_t>(y) * area.width + x], expected) << x << "," << y;
    }
  }
  // A part composes as the same pixels of the whole.
  const PixelRect part{area.width / 3, area.height / 4, area.width / 2, area.height / 2};
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(part.width) * part.height);
  overlays.Compose(part, piece.data(), part.width);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) {
      ASSERT_EQ(piece[static_cast<std::size_t>(y) * part.width + x],
                picture[static_cast<std::size_t>(y + part.top) * area.width + x + part.left]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, OverlaysTable, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0));

// What each change reports: the old and the new extent, nothing when nothing changes, and a
// hidden block's moves nothing.
TEST(OverlaysTest, ChangesReportTheOldAndTheNewExtent) {
  SyntheticGlyphs glyphs;
  ClientImage image(glyphs, 1.0);
  image.Resize(100, 100);
  std::vector<PixelRect> changes;
  image.SetChangeListener([&changes](const PixelRect& r) { changes.push_back(r); });
  Overlays overlays(image);
  const auto take = [&changes] {
    std::vector<PixelRect> taken;
    taken.swap(changes);
    return taken;
  };

  overlays.SetCursorBlockSize(8, 14);
  EXPECT_EQ(take(), (std::vector<PixelRect>{{0, 0, 8, 14}}));  // the empty block reports nothing
  overlays.MoveCursorBlock(16, 28);
  EXPECT_EQ(take(), (std::vector<PixelRect>{{0, 0, 8, 14}, {16, 28, 8, 14}}));
  overlays.MoveCursorBlock(16, 28);
  EXPECT_TRUE(take().empty());
  overlays.SetCursorBlockVisible(false);
  EXPECT_EQ(take(), (std::vector<PixelRect>{{16, 28, 8, 14}}));
  overlays.MoveCursorBlock(40, 0);
  EXPECT_TRUE(take().empty());

  const PixelRect first[] = {{0, 0, 20, 14}};
  const PixelRect second[] = {{8, 14, 30, 14}, {0, 28, 10, 14}};
  overlays.SetSelectionBlocks(first);
  EXPECT_EQ(take(), (std::vector<PixelRect>{{0, 0, 20, 14}}));
  overlays.SetSelectionBlocks(first);
  EXPECT_TRUE(take().empty());
  overlays.SetSelectionBlocks(second);
  EXPECT_EQ(take(), (std::vector<PixelRect>{{0, 0, 20, 14}, {8, 14, 30, 14}, {0, 28, 10, 14}}));

  const BorderLines lines{{96, 0, 96, 98}, {0, 98, 96, 98}};
  overlays.SetBorderLines(lines);
  EXPECT_EQ(take(), (std::vector<PixelRect>{{96, 0, 1, 99}, {0, 98, 97, 1}}));
  overlays.SetBorderLines(lines);
  EXPECT_TRUE(take().empty());
}

}  // namespace
}  // namespace kalvoro
