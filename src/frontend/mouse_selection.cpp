#include "frontend/mouse_selection.h"

#include <cstdlib>

namespace kalvoro {
namespace {

SelectionUnit UnitOfClicks(int clicks) {
  switch (clicks) {
    case 2:
      return SelectionUnit::Word;
    case 3:
      return SelectionUnit::Line;
    default:
      return SelectionUnit::Cell;
  }
}

}  // namespace

void MouseSelection::Press(ClientPoint point, std::uint64_t timeMs, const ClickLimits& limits) {
  // An event clock that went back starts a new run rather than wrapping into a short interval.
  const bool again = clicks_ > 0 && timeMs >= pressTimeMs_ &&
                     timeMs - pressTimeMs_ <= limits.doubleClickIntervalMs &&
                     std::abs(point.x - pressPoint_.x) + std::abs(point.y - pressPoint_.y) <=
                         limits.doubleClickDistance;
  clicks_ = again ? clicks_ % 3 + 1 : 1;
  // The next press is measured from this one, not from the first of the run.
  pressTimeMs_ = timeMs;
  pressPoint_ = point;
  unit_ = UnitOfClicks(clicks_);
  dragging_ = true;
  calculator_.SelectDragged(unit_, point, point);
}

void MouseSelection::Move(ClientPoint point, bool primaryHeld) {
  if (!dragging_ || !primaryHeld) return;
  calculator_.SelectDragged(unit_, pressPoint_, point);
}

bool MouseSelection::Release() {
  if (!dragging_) return false;
  dragging_ = false;
  return true;
}

}  // namespace kalvoro
