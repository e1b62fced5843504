// Which cells the primary mouse button selects: one press selects by cells, two in a row by
// words, three by logical lines (a fourth starts again), and a drag extends it by that unit.
#pragma once

#include <cstdint>

#include "interpreter/calculator.h"
#include "screen/selection.h"

namespace kalvoro {

// The platform's limits for clicks in a row: a press joins the one before it when it comes
// within the interval and lies within the distance of it, both limits included.
struct ClickLimits {
  std::uint64_t doubleClickIntervalMs = 400;
  // Pixels across plus pixels down.
  int doubleClickDistance = 10;
};

class MouseSelection {
 public:
  explicit MouseSelection(Calculator& calculator) : calculator_(calculator) {}

  // A press of the primary button at `point` (client pixels) at `timeMs` on the platform's event
  // clock. The selection starts there by the unit the clicks in a row give; by cells a press
  // alone selects nothing, as no cell edge lies between it and itself.
  void Press(ClientPoint point, std::uint64_t timeMs, const ClickLimits& limits);
  // The pointer moved: while a press drags with the button held, the selection runs from the
  // press to `point`. A move without the button changes nothing.
  void Move(ClientPoint point, bool primaryHeld);
  // The primary button went up: true when that ended a drag, so the selection is made and may
  // go to the system's primary selection.
  [[nodiscard]] bool Release();

  // The clicks in a row of the last press, 1 to 3; 0 before the first.
  int Clicks() const { return clicks_; }
  SelectionUnit Unit() const { return unit_; }
  bool Dragging() const { return dragging_; }

 private:
  Calculator& calculator_;
  int clicks_ = 0;
  ClientPoint pressPoint_;
  std::uint64_t pressTimeMs_ = 0;
  SelectionUnit unit_ = SelectionUnit::Cell;
  bool dragging_ = false;
};

}  // namespace kalvoro
