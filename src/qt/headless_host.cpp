#include "qt/headless_host.h"

#include <algorithm>

namespace kalvoro {

HeadlessWindowHost::HeadlessWindowHost(int clientWidth, int clientHeight, qreal devicePixelRatio)
    : canvas_(devicePixelRatio), clientWidth_(clientWidth), clientHeight_(clientHeight) {
  canvas_.Resize(clientWidth, clientHeight);
}

void HeadlessWindowHost::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  canvas_.Resize(width, height);
}

void HeadlessWindowHost::SetOuterWidthTwips(int twips) {
  ResizeFromInside(
      std::clamp(PixelsFromTwips(twips, kMaxClientSide), minimumClientWidth_, kMaxClientSide),
      clientHeight_);
}

void HeadlessWindowHost::SetOuterHeightTwips(int twips) {
  ResizeFromInside(clientWidth_, std::clamp(PixelsFromTwips(twips, kMaxClientSide),
                                            minimumClientHeight_, kMaxClientSide));
}

void HeadlessWindowHost::ResizeFromInside(int width, int height) {
  // A window asked for the size it already has gets no resize event.
  if (width == clientWidth_ && height == clientHeight_) return;
  SetClientSize(width, height);
  if (resizeHandler_) resizeHandler_();
}

void HeadlessWindowHost::SetCellGeometry(const CellGeometry& geometry) {
  canvas_.SetCellGeometry(geometry);
  minimumClientWidth_ = std::max(geometry.width, 0);
  minimumClientHeight_ = std::max(geometry.height, 0);
}

void HeadlessWindowHost::SetCursorBlockSize(int width, int height) {
  canvas_.SetCursorBlockSize(width, height);
}

}  // namespace kalvoro
