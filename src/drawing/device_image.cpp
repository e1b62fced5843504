/*
 * Keeps the device-pixel image at the size its scale gives, carrying old pixels over on a resize,
 * and treats its lines as a ring starting at `top` until Unwind puts them in order.
 */
#include "device_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kalvoro {
namespace {

// NaN fails the comparison, so it gives 1.0 too.
double UsableScale(double scale) {
  return scale >= 1.0 ? std::min(scale, 3.0) : 1.0;
}

}  // namespace

// wholeScale comes from the clamped scale: 2.0 gives 2, 1.5 gives 0.
DeviceImage::DeviceImage(double ratio)
    : scale(UsableScale(ratio)),
      wholeScale(scale == std::floor(scale) ? static_cast<int>(scale) : 0) {}

PixelRect DeviceImage::DeviceCover(const PixelRect& r) const {
  // Edges round outwards: at scale 1.5, left 1 and width 1 cover device pixels 1 to 3.
  const auto lo = [this](int v) { return static_cast<int>(std::floor(v * scale)); };
  const auto hi = [this](int v) { return static_cast<int>(std::ceil(v * scale)); };
  const int x0 = lo(r.left);
  const int y0 = lo(r.top);
  return {x0, y0, hi(r.left + r.width) - x0, hi(r.top + r.height) - y0};
}

void DeviceImage::Cover(int coverWidth, int coverHeight) {
  GreyImage resized(Device(coverWidth), Device(coverHeight));
  if (!resized.Null()) {
    // Copied before the fields below change, as they still describe the old image.
    const int keepWidth = std::min(resized.Width(), imageWidth);
    const int keepHeight = std::min(resized.Height(), imageHeight);
    for (int y = 0; y < keepHeight; ++y)
      std::memcpy(resized.Line(y), Line(y), static_cast<std::size_t>(keepWidth));
  }
  image = std::move(resized);
  top = 0;
  gridWidth = coverWidth;
  gridHeight = coverHeight;
  imageWidth = image.Width();
  imageHeight = image.Height();
  stride = image.Stride();
}

void DeviceImage::Unwind() {
  if (top == 0) return;
  std::uint8_t* bits = Bits();
  // Line `top` moves to the front, so `top` must become 0 with it.
  std::rotate(bits, bits + static_cast<std::ptrdiff_t>(top) * stride,
              bits + static_cast<std::ptrdiff_t>(imageHeight) * stride);
  top = 0;
}

}  // namespace kalvoro
