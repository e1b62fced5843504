// The input method's side of the window: the text it composes, its commits handed on as
// character codes, and the status and answers the input method and the calculator ask for.
#pragma once

#include <QRect>
#include <QString>
#include <QVariant>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>

#include "screen/window_host.h"

class QInputMethodEvent;

namespace kalvoro {

class InputMethodComposition {
 public:
  // Keeps the event's text in composition and hands its commit to `keyPress` one UTF-16 unit at
  // a time, while Status() says Composing: text the input method composes or commits is not
  // typed.
  void Take(const QInputMethodEvent& event, const std::function<void(std::int16_t)>& keyPress);
  InputMethodStatus Status() const;

  // The window's answer to an input method's query, or none where Qt's own answer stands;
  // `cursorBlock` is where the input method's window opens.
  static std::optional<QVariant> Answer(Qt::InputMethodQuery query, const QRect& cursorBlock);

 private:
  QString preedit_;
  bool committing_ = false;
};

}  // namespace kalvoro
