#include "qt/app_icon.h"

#include <QPixmap>

#include <array>

namespace kalvoro {
namespace {

constexpr int kSize = 32;

// The sixteen colours in the order of the classic palette.
enum Colour : uchar {
  kBlack = 0,
  kMaroon = 1,
  kNavy = 4,
  kTeal = 6,
  kSilver = 7,
  kGrey = 8,
  kRed = 9,
  kYellow = 11,
  kWhite = 15,
};

constexpr std::array<QRgb, 16> kPalette = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

// The body: the part of the picture that is not background.
constexpr int kBodyLeft = 4, kBodyTop = 1, kBodyRight = 27, kBodyBottom = 30;

void Fill(QImage& image, int left, int top, int right, int bottom, uchar colour) {
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x)
      image.setPixel(x, y, colour);
  }
}

// A glyph of a 3 x 5 pixel font, one string a row.
void Glyph3x5(QImage& image, int left, int top, const std::array<const char*, 5>& rows,
              uchar colour) {
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) {
      if (rows[static_cast<std::size_t>(y)][x] == '#') image.setPixel(left + x, top + y, colour);
    }
  }
}

}  // namespace

QImage AppIconImage() {
  QImage image(kSize, kSize, QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(kPalette.begin(), kPalette.end()));
  image.fill(kTeal);

  // The case: silver, lit from the top left, with a black outline.
  Fill(image, kBodyLeft, kBodyTop, kBodyRight, kBodyBottom, kBlack);
  Fill(image, kBodyLeft + 1, kBodyTop + 1, kBodyRight - 1, kBodyBottom - 1, kGrey);
  Fill(image, kBodyLeft + 1, kBodyTop + 1, kBodyRight - 2, kBodyBottom - 2, kWhite);
  Fill(image, kBodyLeft + 2, kBodyTop + 2, kBodyRight - 2, kBodyBottom - 2, kSilver);

  // The character screen, sunk into the case: white characters on black and the block cursor.
  Fill(image, 7, 4, 24, 13, kGrey);
  Fill(image, 8, 5, 24, 13, kWhite);
  Fill(image, 8, 5, 23, 12, kBlack);
  Glyph3x5(image, 9, 6, {".#.", "##.", ".#.", ".#.", "###"}, kWhite);
  Glyph3x5(image, 13, 6, {"...", ".#.", "###", ".#.", "..."}, kWhite);
  Glyph3x5(image, 17, 6, {"##.", "..#", ".#.", "#..", "###"}, kWhite);
  Fill(image, 21, 6, 23, 11, kWhite);

  // The keys: three columns of digits and a column of operators, each with a shadow.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const int left = 7 + column * 5;
      const int top = 16 + row * 3;
      const uchar face = column == 3 ? (row == 3 ? kRed : kYellow) : (row == 3 ? kNavy : kWhite);
      Fill(image, left, top, left + 3, top + 1, kGrey);
      Fill(image, left, top, left + 2, top, face);
    }
  }
  Fill(image, 7, 28, 9, 28, kMaroon);  // the power lamp
  return image;
}

QIcon AppIcon() {
  QImage picture = AppIconImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool body = x >= kBodyLeft && x <= kBodyRight && y >= kBodyTop && y <= kBodyBottom;
      if (!body) picture.setPixel(x, y, 0);
    }
  }
  return QIcon(QPixmap::fromImage(picture));
}

}  // namespace kalvoro
