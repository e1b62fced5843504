#include "qt/app_icon.h"

#include <QFile>
#include <QPixmap>
#include <QRegularExpression>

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

// The window's icon and the picture at 32 pixels are one drawing: the same colour on every pixel
// of the body, the opaque background where the picture is transparent.
TEST(AppIconTest, WindowIconIsThePictureOnItsBackground) {
  const QImage window = AppIconImage();
  const QImage picture = AppIconPicture(32);
  const QRgb background = window.pixel(0, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb expected = qAlpha(picture.pixel(x, y)) == 0 ? background : picture.pixel(x, y);
      ASSERT_EQ(window.pixel(x, y), expected) << "at " << x << ", " << y;
    }
  }
}

// The pixel of a SIZE-pixel picture at a point of the 32 x 32 drawing, given in half cells.
QPoint At(int halfColumn, int halfRow, int size) {
  return {halfColumn * size / 64, halfRow * size / 64};
}

// Every size is drawn at that size from the drawing, with hard edges: each pixel is either
// transparent or an opaque colour of the palette (a picture scaled from another size would blend
// colours at the edges), the screen and the case are where the drawing puts them, and the icon
// hands out that very picture.
TEST(AppIconTest, EverySizeIsDrawnAtItsOwnSize) {
  const QImage window = AppIconImage();
  const QList<QRgb> palette = window.colorTable();
  const QIcon icon = AppIcon();
  for (const int size : kAppIconSizes) {
    SCOPED_TRACE(size);
    const QImage picture = AppIconPicture(size);
    ASSERT_EQ(picture.size(), QSize(size, size));
    std::set<QRgb> used;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb pixel = picture.pixel(x, y);
        if (qAlpha(pixel) == 0) continue;
        ASSERT_TRUE(palette.contains(pixel)) << std::hex << pixel << " at " << x << ", " << y;
        used.insert(pixel);
      }
    }
    EXPECT_GE(used.size(), 6u);

    // Each point is in the middle of a band at least two cells wide, so that it stays inside
    // however the band's edges round at the smallest size.
    struct Probe {
      int halfColumn, halfRow;
      QRgb colour;
    };
    const Probe probes[] = {
        {1, 1, 0},                         // outside the case
        {63, 63, 0},                       // outside the case
        {29, 24, qRgb(0, 0, 0)},           // the character screen below the text
        {32, 30, qRgb(0xc0, 0xc0, 0xc0)},  // the case between the screen and the keys
    };
    for (const Probe& probe : probes) {
      const QPoint at = At(probe.halfColumn, probe.halfRow, size);
      EXPECT_EQ(picture.pixel(at), probe.colour)
          << "half cells " << probe.halfColumn << ", " << probe.halfRow;
    }

    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32), picture);
  }
}

// The scalable icon in packaging/ is written by hand from the same rectangles: filled in on the
// 32 x 32 grid, in document order, it gives the picture at 32 pixels exactly.
TEST(AppIconTest, ScalableIconMatchesTheDrawing) {
  QFile file(QStringLiteral(KALVORO_ICON_SVG));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << KALVORO_ICON_SVG;
  const QString svg = QString::fromUtf8(file.readAll());

  QImage filled(32, 32, QImage::Format_ARGB32);
  filled.fill(Qt::transparent);
  const QRegularExpression rect(QStringLiteral(
      R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"/>)re"));
  int rects = 0;
  for (auto matches = rect.globalMatch(svg); matches.hasNext(); ++rects) {
    const QRegularExpressionMatch match = matches.next();
    const int left = match.captured(1).toInt();
    const int top = match.captured(2).toInt();
    const int width = match.captured(3).toInt();
    const int height = match.captured(4).toInt();
    const QRgb colour = 0xff000000u | match.captured(5).toUInt(nullptr, 16);
    ASSERT_LE(left + width, 32);
    ASSERT_LE(top + height, 32);
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x)
        filled.setPixel(x, y, colour);
    }
  }
  // Every shape is a rect the pattern above reads; none is skipped unseen.
  EXPECT_EQ(rects, svg.count(QStringLiteral("<rect")));
  EXPECT_GT(rects, 0);

  const QImage picture = AppIconPicture(32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x)
      ASSERT_EQ(filled.pixel(x, y), picture.pixel(x, y)) << "at " << x << ", " << y;
  }
}

}  // namespace
}  // namespace kalvoro
