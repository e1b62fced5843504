// The image in device pixels: the scale, the cells of the client it covers, its ring of lines,
// and the listeners told which client pixels changed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "drawing/grey_image.h"
#include "drawing/pixel_rects.h"
#include "screen/window_host.h"

namespace kalvoro {

class DeviceImage {
 public:
  // Black, in the one grey byte a pixel the image holds.
  static constexpr std::uint8_t kBlack = 0;

  explicit DeviceImage(double ratio);

  // A client coordinate in device pixels; every edge maps the same way, so what one box ends
  // the next begins.
  int Device(int v) const {
    return wholeScale != 0 ? v * wholeScale : static_cast<int>(std::lround(v * scale));
  }
  PixelRect Device(const PixelRect& r) const {
    const int x0 = Device(r.left);
    const int y0 = Device(r.top);
    return {x0, y0, Device(r.left + r.width) - x0, Device(r.top + r.height) - y0};
  }
  PixelRect DeviceCover(const PixelRect& r) const;
  PixelRect ClientRect() const { return {0, 0, width, height}; }

  void Changed(const PixelRect& r) const {
    const PixelRect visible = Intersected(r, ClientRect());
    if (listener && !IsEmpty(visible)) listener(visible);
  }
  // The same for client pixels x0 <= x < x1, y0 <= y < y1 already inside the image; in plain
  // integers, as it runs for every cell drawn.
  void ChangedInside(int x0, int y0, int x1, int y1) const {
    if (!listener) return;
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 < x1 && y0 < y1) listener(PixelRect{x0, y0, x1 - x0, y1 - y0});
  }
  // The same for device pixels at a whole scale, rounded outwards.
  void ChangedDevice(const PixelRect& ink) const {
    const int ws = wholeScale;
    ChangedInside(ink.left / ws, ink.top / ws, (ink.left + ink.width + ws - 1) / ws,
                  (ink.top + ink.height + ws - 1) / ws);
  }

  // Device line y of the image, which starts `top` lines into its ring of lines.
  std::uint8_t* Line(std::uint8_t* bits, int y) const {
    int line = top + y;
    if (line >= imageHeight) line -= imageHeight;
    return bits + static_cast<std::ptrdiff_t>(line) * stride;
  }
  const std::uint8_t* Line(int y) const { return Line(const_cast<std::uint8_t*>(image.Bits()), y); }
  std::uint8_t* Bits() { return image.Bits(); }

  // Covers `coverWidth` x `coverHeight` client pixels with a new image, keeping what was drawn
  // where it is.
  void Cover(int coverWidth, int coverHeight);
  // Scrolls by turning the ring `lines` device lines on.
  void TurnLines(int lines) { top = (top + lines) % imageHeight; }
  // Line 0 at the top of the buffer again.
  void Unwind();

  const double scale;
  const int wholeScale;  // the scale when it is whole, else 0
  // One grey byte a pixel: everything drawn into the image is white or black glyphs and black
  // boxes. Its lines are a ring: device line 0 is buffer line `top`, and a scroll of the whole
  // grid moves `top` on instead of moving pixels.
  GreyImage image;
  int top = 0;
  int width = 0;
  int height = 0;
  // The part of the client the image covers, in client pixels from the top-left.
  int gridWidth = 0;
  int gridHeight = 0;
  // The image's size and row length, at hand for the per-cell paths.
  int imageWidth = 0;
  int imageHeight = 0;
  std::ptrdiff_t stride = 0;
  std::function<void(const PixelRect&)> listener;
  std::function<void(const PixelRect&, int)> moveListener;
};

}  // namespace kalvoro
