/*
 * Sorts a key-down into menu, copy or calculator, with the calculator as the fallback.
 */
#include "frontend/selection_keys.h"

#include "screen/key_codes.h"

namespace kalvoro {
namespace {

constexpr std::int16_t kKeyC = 'C';
constexpr std::int16_t kKeyF10 = 121;

}  // namespace

SelectionKeyAction RouteSelectionKey(std::int16_t virtualKey, KeyModifiers modifiers,
                                     bool selectionShown) {
  // Modifiers must match exactly: Shift with the Menu key, or Ctrl+Shift+F10, falls through to the
  // calculator.
  if ((virtualKey == kKeyApplications && modifiers == KeyModifiers{}) ||
      (virtualKey == kKeyF10 && modifiers == KeyModifiers{.shift = true})) {
    return SelectionKeyAction::OpenContextMenu;
  }
  if (virtualKey == kKeyC && modifiers == KeyModifiers{.control = true} && selectionShown) {
    return SelectionKeyAction::CopySelection;
  }
  return SelectionKeyAction::ToCalculator;
}

}  // namespace kalvoro
