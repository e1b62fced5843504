/*
 * Plays the window's part without a screen: size, place and minimum are plain numbers, and drawing
 * sizes go on to a canvas. SetClientSize changes the size silently, while the outer-size setters
 * go through ResizeFromInside, which also runs the resize handler. Place only requests a check,
 * and KeepOnScreen carries it out.
 */
#include "qt/headless_host.h"

#include <algorithm>
#include <span>
#include <utility>

namespace kalvoro {

HeadlessWindowHost::HeadlessWindowHost(int clientWidth, int clientHeight, qreal devicePixelRatio,
                                       std::optional<PixelRect> availableArea)
    : canvas_(devicePixelRatio),
      availableArea_(availableArea),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight) {
  canvas_.Resize(clientWidth, clientHeight);
}

void HeadlessWindowHost::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  canvas_.Resize(width, height);
}

// No frame is added here, so the outer width serves as the client width.
void HeadlessWindowHost::SetOuterWidthTwips(int twips) {
  ResizeFromInside(FitClientSide(StoredPixels(twips), minimumClientWidth_), clientHeight_);
}

void HeadlessWindowHost::SetOuterHeightTwips(int twips) {
  ResizeFromInside(clientWidth_, FitClientSide(StoredPixels(twips), minimumClientHeight_));
}

void HeadlessWindowHost::ResizeFromInside(int width, int height) {
  // A window asked for the size it already has gets no resize event.
  if (width == clientWidth_ && height == clientHeight_) return;
  // Size and canvas are updated first, so the handler already sees the new ones.
  SetClientSize(width, height);
  if (resizeHandler_) resizeHandler_();
}

// With an area, the value goes through whole pixels and back, so it can come out rounded.
int HeadlessWindowHost::Place(int twips) {
  if (!availableArea_) return twips;
  placeCheckPending_ = true;
  return TwipsFromPixels(StoredPixels(twips));
}

void HeadlessWindowHost::KeepOnScreen() {
  // The request is cleared before the state is looked at: one made while not Normal is dropped,
  // not postponed.
  if (!std::exchange(placeCheckPending_, false) || !availableArea_) return;
  // A minimised window may be parked anywhere.
  if (state_ != WindowState::Normal) return;
  const PixelRect placed = PlaceOnNearestArea({Left(), Top(), clientWidth_, clientHeight_},
                                              std::span(&*availableArea_, 1));
  leftTwips_ = TwipsFromPixels(placed.left);
  topTwips_ = TwipsFromPixels(placed.top);
}

void HeadlessWindowHost::SetCellGeometry(const CellGeometry& geometry) {
  canvas_.SetCellGeometry(geometry);
  // A negative cell side counts as 0. The present size stays until the next outer-size request.
  minimumClientWidth_ = std::max(geometry.width, 0);
  minimumClientHeight_ = std::max(geometry.height, 0);
}

void HeadlessWindowHost::SetCursorBlockSize(int width, int height) {
  canvas_.SetCursorBlockSize(width, height);
}

}  // namespace kalvoro
