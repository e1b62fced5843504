#include "image_pen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvoro {

bool ImagePen::HoldBox(int left, int top, int width, int height) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + std::max(width, 0), image_.gridWidth);
  const int y1 = std::min(top + std::max(height, 0), image_.gridHeight);
  if (x0 >= x1 || y0 >= y1) return false;
  WritePending();
  heldX_ = image_.Device(x0);
  heldY_ = image_.Device(y0);
  heldWidth_ = image_.Device(x1) - heldX_;
  heldHeight_ = image_.Device(y1) - heldY_;
  image_.ChangedInside(x0, y0, x1, y1);
  return true;
}

void ImagePen::WriteBox() {
  std::uint8_t* bits = image_.Bits();
  for (int r = 0; r < heldHeight_; ++r) {
    std::memset(image_.Line(bits, heldY_ + r) + heldX_, DeviceImage::kBlack,
                static_cast<std::size_t>(heldWidth_));
  }
  heldWidth_ = heldHeight_ = 0;
}

bool ImagePen::DrawOnHeldBox(int x, int y, char16_t unit) {
  if (GlyphCache::IsBlank(unit)) {
    WritePending();  // the box is all there is, and the font need not be loaded for it
    return true;
  }
  const Glyph& glyph = glyphs_.Get(unit, textColor_);
  if (glyph.Empty()) {
    WritePending();  // a blank: the box is all there is
    return true;
  }
  // Where the ink box falls inside the held box; a glyph that overflows it is drawn apart.
  const int inkX = image_.Device(x) + glyph.left - heldX_;
  const int inkY = image_.Device(y) + glyph.top - heldY_;
  if (inkX < 0 || inkY < 0 || inkX + glyph.width > heldWidth_ ||
      inkY + glyph.height > heldHeight_) {
    return false;
  }
  const std::uint8_t* tile = glyph.OnBlackBox(heldWidth_, heldHeight_, inkX, inkY);
  std::uint8_t* bits = image_.Bits();
  for (int r = 0; r < heldHeight_; ++r, tile += heldWidth_)
    std::memcpy(image_.Line(bits, heldY_ + r) + heldX_, tile, static_cast<std::size_t>(heldWidth_));
  // The ink lies inside the box, whose change is already reported.
  heldWidth_ = heldHeight_ = 0;
  return true;
}

void ImagePen::DrawGlyphs(int x, int y, const std::u16string& text) {
  if (ink_.Pending()) ink_.Write();  // drawn before this ink, which may cover it
  const int imageWidth = image_.imageWidth;
  const int imageHeight = image_.imageHeight;
  // The ink drawn, in image pixels: x0, y0 inclusive, x1, y1 exclusive.
  int inkX0 = imageWidth, inkY0 = imageHeight, inkX1 = 0, inkY1 = 0;
  long long pen = static_cast<long long>(image_.Device(x)) * 64;
  const int top = image_.Device(y);
  for (const char16_t unit : text) {
    const Glyph& glyph = glyphs_.Get(unit, textColor_);
    const int penX = static_cast<int>((pen + 32) >> 6);
    pen += glyph.advance;
    if (glyph.Empty()) continue;  // a blank has no ink

    const int gx = penX + glyph.left;
    const int gy = top + glyph.top;
    const int x0 = std::max(gx, 0);
    const int x1 = std::min(gx + glyph.width, imageWidth);
    const int y0 = std::max(gy, 0);
    const int y1 = std::min(gy + glyph.height, imageHeight);
    if (x0 >= x1 || y0 >= y1) continue;

    std::uint8_t* bits = image_.Bits();
    std::size_t first = static_cast<std::size_t>(y0 - gy) * glyph.stride + (x0 - gx);
    for (int line = y0; line < y1; ++line, first += glyph.stride)
      InkGlyphLine(image_.Line(bits, line) + x0, glyph, first, x1 - x0);
    inkX0 = std::min(inkX0, x0);
    inkY0 = std::min(inkY0, y0);
    inkX1 = std::max(inkX1, x1);
    inkY1 = std::max(inkY1, y1);
  }
  if (inkX0 >= inkX1 || inkY0 >= inkY1) return;
  record_.ForgetDevice(inkX0, inkY0, inkX1, inkY1);
  // Back to client pixels, rounded outwards.
  if (image_.wholeScale == 1) {
    image_.ChangedInside(inkX0, inkY0, inkX1, inkY1);
  } else {
    const double scale = image_.scale;
    const auto lo = [scale](int v) { return static_cast<int>(std::floor(v / scale)); };
    const auto hi = [scale](int v) { return static_cast<int>(std::ceil(v / scale)); };
    image_.ChangedInside(lo(inkX0), lo(inkY0), hi(inkX1), hi(inkY1));
  }
}

}  // namespace kalvoro
