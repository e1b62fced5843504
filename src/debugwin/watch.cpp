#include "debugwin/watch.h"

namespace kalvoro {

void watch::EnsureCreated() {
  if (created_) return;
  created_ = true;
  host_.Create();
}

void watch::Write(DebugControl control, std::u16string& field, std::u16string_view text) {
  EnsureCreated();
  field.assign(text);
  host_.ControlChanged(control);
}

void watch::Text1Changed() {
  EnsureCreated();
  host_.ControlChanged(DebugControl::Text1);
}

}  // namespace kalvoro
