#include "drawing/glyph.h"

#include <algorithm>

namespace kalvoro {

void Glyph::SetInkBox(int inkLeft, int inkTop, int inkWidth, int inkHeight) {
  left = inkLeft;
  top = inkTop;
  width = std::max(inkWidth, 0);
  height = std::max(inkHeight, 0);
  stride = (width + 3) / 4 * 4;
  const auto size = static_cast<std::size_t>(stride) * height;
  grey.assign(size, 0);
  coverage.assign(size, 0);
  solid = true;
  tile_ = Tile{};
}

const std::uint8_t* Glyph::MakeTile(int boxWidth, int boxHeight, int x, int y) const {
  Tile& t = tile_;
  t = Tile{boxWidth, boxHeight, x, y, {}};
  t.pixels.assign(static_cast<std::size_t>(boxWidth) * boxHeight, 0);
  // The same pixels a black box and then the glyph drawn into it give; ink outside the box is
  // left out.
  for (int row = std::max(0, -y); row < std::min(height, boxHeight - y); ++row) {
    for (int column = std::max(0, -x); column < std::min(width, boxWidth - x); ++column) {
      std::uint8_t& pixel = t.pixels[static_cast<std::size_t>(y + row) * boxWidth + x + column];
      const auto i = static_cast<std::size_t>(row) * stride + column;
      pixel = BlendGreyOver(pixel, grey[i], coverage[i]);
    }
  }
  return t.pixels.data();
}

}  // namespace kalvoro
