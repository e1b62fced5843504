#include "qt/app_icon.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <set>

namespace kalvoro {
namespace {

TEST(AppIconTest, IsThirtyTwoPixelsInSixteenColours) {
  const QImage image = AppIconImage();
  EXPECT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(image.format(), QImage::Format_Indexed8);
  EXPECT_EQ(image.colorCount(), 16);
  std::set<int> used;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x)
      used.insert(image.pixelIndex(x, y));
  }
  EXPECT_LT(*used.rbegin(), 16);
  EXPECT_GE(used.size(), 4u);  // a picture, not a plain square
}

TEST(AppIconTest, IconIsTransparentAroundTheCalculator) {
  const QIcon icon = AppIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(32, 32).toImage();
  ASSERT_EQ(image.size(), QSize(32, 32));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(31, 31)), 0);
  EXPECT_EQ(qAlpha(image.pixel(16, 16)), 255);
}

}  // namespace
}  // namespace kalvoro
