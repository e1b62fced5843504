#include "qt/headless_host.h"

#include <algorithm>

namespace kalvoro {

HeadlessWindowHost::HeadlessWindowHost(int clientWidth, int clientHeight)
    : clientWidth_(clientWidth), clientHeight_(clientHeight) {
  canvas_.Resize(clientWidth, clientHeight);
}

void HeadlessWindowHost::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  canvas_.Resize(width, height);
}

void HeadlessWindowHost::SetOuterWidthTwips(int twips) {
  SetClientSize(std::clamp(twips / kTwipsPerPixel, minimumClientWidth_, kMaxClientSide),
                clientHeight_);
  if (resizeHandler_) resizeHandler_();
}

void HeadlessWindowHost::SetOuterHeightTwips(int twips) {
  SetClientSize(clientWidth_,
                std::clamp(twips / kTwipsPerPixel, minimumClientHeight_, kMaxClientSide));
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
