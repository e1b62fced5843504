// The keys a front end keeps from the calculator for the selection: the menu keys (Menu, and
// Shift+F10) open the context menu, and Ctrl+C copies a selection that is shown; without one it
// types code 3 as any control key does. Neither reaches the calculator, so neither ends the
// selection; of the keys that do reach it, the modifiers keep it and every other key ends it.
#pragma once

#include <cstdint>

namespace kalvoro {

// The modifiers held with a key. The key alone is none of them; a modifier of the platform's
// that is none of these (AltGr) counts as alt, so it is never a plain key or a plain Ctrl.
struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool windows = false;
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

enum class SelectionKeyAction { ToCalculator, OpenContextMenu, CopySelection };

// What a key-down of `virtualKey` does, given whether a selection is shown.
[[nodiscard]] SelectionKeyAction RouteSelectionKey(std::int16_t virtualKey, KeyModifiers modifiers,
                                                   bool selectionShown);

}  // namespace kalvoro
