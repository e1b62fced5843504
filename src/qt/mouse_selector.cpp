/*
 * Passes presses, drags and left-button releases to the selection, and offers it through the
 * clipboard bridge afterwards.
 */
#include "qt/mouse_selector.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace kalvoro {

MouseSelector::MouseSelector(Calculator& calculator, ClipboardBridge& clipboard)
    : selection_(calculator), clipboard_(clipboard) {}

ClickLimits MouseSelector::PlatformClickLimits() {
  const QStyleHints* hints = QGuiApplication::styleHints();
  return {.doubleClickIntervalMs = static_cast<std::uint64_t>(hints->mouseDoubleClickInterval()),
          .doubleClickDistance = hints->startDragDistance()};
}

void MouseSelector::Press(const QPoint& point, std::uint64_t timestampMs) {
  // Read at each press, so changed platform settings take effect.
  selection_.Press({point.x(), point.y()}, timestampMs, PlatformClickLimits());
}

bool MouseSelector::Drags(Qt::MouseButtons held) const {
  // Checking the held button too keeps a drag whose release was missed from selecting.
  return selection_.Dragging() && (held & Qt::LeftButton) != 0;
}

void MouseSelector::Move(const QPoint& point) {
  selection_.Move({point.x(), point.y()}, true);
}

void MouseSelector::Release(Qt::MouseButton button) {
  // Another button's release fails the first test, so the drag goes on.
  if (button == Qt::LeftButton && selection_.Release()) clipboard_.OfferSelection();
}

}  // namespace kalvoro
