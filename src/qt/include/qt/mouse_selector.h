// Selection by mouse over Qt: the left button's presses, drags and releases handed to the
// frontend's MouseSelection by the platform's click limits, a finished drag offered as the
// primary selection.
#pragma once

#include <QPoint>
#include <Qt>

#include <cstdint>

#include "frontend/mouse_selection.h"
#include "interpreter/calculator.h"
#include "qt/clipboard_bridge.h"

namespace kalvoro {

class MouseSelector {
 public:
  // Selects on `calculator` and offers through `clipboard`; both must outlive this.
  MouseSelector(Calculator& calculator, ClipboardBridge& clipboard);

  // A press of the left button at `point` (client pixels) at `timestampMs` on Qt's event clock.
  // Qt delivers a second click as a double click, which comes here too: the clicks in a row are
  // counted by the same rule as any other.
  void Press(const QPoint& point, std::uint64_t timestampMs);
  // Whether a move with `held` buttons drags the selection: most moves drag nothing, and a
  // screen reader need not hear of them.
  bool Drags(Qt::MouseButtons held) const;
  // A move that drags (Drags) to `point`.
  void Move(const QPoint& point);
  // A button went up; the left one ends a drag.
  void Release(Qt::MouseButton button);

  // The limits the platform sets for clicks in a row.
  static ClickLimits PlatformClickLimits();

 private:
  MouseSelection selection_;
  ClipboardBridge& clipboard_;
};

}  // namespace kalvoro
