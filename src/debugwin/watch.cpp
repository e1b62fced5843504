/*
 * Stores written text before telling the host, whose window is created once, ahead of the first
 * notification.
 */
#include "debugwin/watch.h"

namespace kalvoro {

void watch::EnsureCreated() {
  if (created_) return;
  created_ = true;
  host_.Create();
}

void watch::Write(DebugControl control, std::u16string& field, std::u16string_view text,
                  int times) {
  // Zero or fewer writes leave the window uncreated.
  if (times <= 0) return;
  EnsureCreated();
  if (field != text) field.assign(text);
  if (times == 1) {
    host_.ControlChanged(control);
  } else {
    host_.ControlChangedTimes(control, times);
  }
}

void watch::Text1Changed() {
  EnsureCreated();
  host_.ControlChanged(DebugControl::Text1);
}

}  // namespace kalvoro
