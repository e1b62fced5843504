/*
 * Turns an input method's committed text into key presses and tells Qt where the method's window
 * opens.
 */
#include "qt/input_method_composition.h"

#include <QInputMethodEvent>

namespace kalvoro {

void InputMethodComposition::Take(const QInputMethodEvent& event,
                                  const std::function<void(std::int16_t)>& keyPress) {
  preedit_ = event.preeditString();
  // Status() stays Composing while keyPress runs, even when the commit has emptied the preedit.
  committing_ = true;
  // One call per UTF-16 unit; units above 0x7FFF turn negative, so U+FF11 arrives as -239.
  for (const QChar c : event.commitString())
    keyPress(static_cast<std::int16_t>(c.unicode()));
  committing_ = false;
}

InputMethodStatus InputMethodComposition::Status() const {
  return committing_ || !preedit_.isEmpty() ? InputMethodStatus::Composing : InputMethodStatus::Off;
}

std::optional<QVariant> InputMethodComposition::Answer(Qt::InputMethodQuery query,
                                                       const QRect& cursorBlock) {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      // The input method's window opens at the cursor block.
      return cursorBlock;
    default:
      return std::nullopt;
  }
}

}  // namespace kalvoro
