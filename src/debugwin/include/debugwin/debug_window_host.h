// The platform side of the hidden debug window. The core keeps the controls' contents and tells
// the host when they change; the host may show them whenever it likes, and it never shows the
// window itself.
#pragma once

namespace kalvoro {

enum class DebugControl { LabLocate, TxtbWidth, TxtbHeight, Text1 };

class DebugWindowHost {
 public:
  virtual ~DebugWindowHost() = default;
  // The first write to any control brings the window into being, hidden. Since the contents
  // stay here, a host may put off building anything until the window is wanted.
  virtual void Create() = 0;
  // A control's contents changed. Called for every write, so it must be cheap.
  virtual void ControlChanged(DebugControl control) = 0;
  // The same control written `times` times in a row, as a redraw writes labLocate once a cell;
  // it stands for that many ControlChanged calls, and a host that keeps only "changed" may
  // take it as one.
  virtual void ControlChangedTimes(DebugControl control, int times) {
    for (int i = 0; i < times; ++i)
      ControlChanged(control);
  }
};

}  // namespace kalvoro
