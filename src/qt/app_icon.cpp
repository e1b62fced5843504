#include "qt/app_icon.h"

#include <QPixmap>

#include <algorithm>
#include <vector>

namespace kalvoro {
namespace {

constexpr int kGrid = 32;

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

// A filled rectangle of grid cells, both corners included; later ones paint over earlier ones.
struct Shape {
  int left, top, right, bottom;
  uchar colour;
};

std::vector<Shape> Drawing() {
  std::vector<Shape> shapes = {
      // The case: silver, lit from the top left, with a black outline. Everything else lies
      // inside it; around it is the background.
      {4, 1, 27, 30, kBlack},
      {5, 2, 26, 29, kGrey},
      {5, 2, 25, 28, kWhite},
      {6, 3, 25, 28, kSilver},
      // The character screen, sunk into the case: "1+2" in white on black and the block cursor.
      {7, 4, 24, 13, kGrey},
      {8, 5, 24, 13, kWhite},
      {8, 5, 23, 12, kBlack},
      {10, 6, 10, 10, kWhite},  // 1
      {9, 7, 9, 7, kWhite},
      {9, 10, 11, 10, kWhite},
      {14, 7, 14, 9, kWhite},  // +
      {13, 8, 15, 8, kWhite},
      {17, 6, 18, 6, kWhite},  // 2
      {19, 7, 19, 7, kWhite},
      {18, 8, 18, 8, kWhite},
      {17, 9, 17, 9, kWhite},
      {17, 10, 19, 10, kWhite},
      {21, 6, 23, 11, kWhite},  // the cursor
  };
  // The keys: three columns of digits and a column of operators, each with a shadow.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const int left = 7 + column * 5;
      const int top = 16 + row * 3;
      const uchar face = column == 3 ? (row == 3 ? kRed : kYellow) : (row == 3 ? kNavy : kWhite);
      shapes.push_back({left, top, left + 3, top + 1, kGrey});
      shapes.push_back({left, top, left + 2, top, face});
    }
  }
  shapes.push_back({7, 28, 9, 28, kMaroon});  // the power lamp
  return shapes;
}

// Where grid line V falls on a picture SIZE pixels wide, to the nearest pixel.
int Edge(int v, int size) {
  return (v * size + kGrid / 2) / kGrid;
}

// Calls fill(row, left, right, colour) for each row of pixels [left, right) that a shape covers
// at SIZE x SIZE, clipped to the picture. A shape narrower than a pixel at a small size still
// covers one, so the screen's text and the keys' faces stay visible. Whole rows, not pixels: the
// window draws its icon at every size while it starts.
template <typename Fill>
void Rasterise(const std::vector<Shape>& shapes, int size, Fill fill) {
  for (const Shape& shape : shapes) {
    const int left = Edge(shape.left, size);
    const int top = Edge(shape.top, size);
    const int right = std::min(std::max(Edge(shape.right + 1, size), left + 1), size);
    const int bottom = std::min(std::max(Edge(shape.bottom + 1, size), top + 1), size);
    if (left >= right) continue;
    for (int y = top; y < bottom; ++y)
      fill(y, left, right, shape.colour);
  }
}

// The drawing at SIZE x SIZE on `background`, one pixel of type Pixel holding what colour(index)
// gives for a palette index.
template <typename Pixel, typename Colour>
void Draw(QImage& image, Pixel background, Colour colour) {
  const int size = image.width();
  uchar* bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<Pixel*>(bits + y * stride);
    std::fill(row, row + size, background);
  }
  Rasterise(Drawing(), size, [&](int y, int left, int right, uchar index) {
    auto* row = reinterpret_cast<Pixel*>(bits + y * stride);
    std::fill(row + left, row + right, colour(index));
  });
}

}  // namespace

QImage AppIconImage() {
  QImage image(kGrid, kGrid, QImage::Format_Indexed8);
  image.setColorTable(QList<QRgb>(kPalette.begin(), kPalette.end()));
  Draw<uchar>(image, kTeal, [](uchar index) { return index; });
  return image;
}

QImage AppIconPicture(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  Draw<QRgb>(image, 0, [](uchar index) { return kPalette[index]; });
  return image;
}

QIcon AppIcon(int largest) {
  QIcon icon;
  // Every pixel is opaque or wholly transparent, so the picture is the same premultiplied or not,
  // and the pixmap keeps it as it is instead of converting it on the way in and back out again
  // when the window hands it to the window system.
  for (const int size : kAppIconSizes) {
    if (size > largest) continue;
    icon.addPixmap(QPixmap::fromImage(AppIconPicture(size), Qt::NoFormatConversion));
  }
  return icon;
}

}  // namespace kalvoro
