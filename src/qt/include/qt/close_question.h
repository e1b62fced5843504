// The close question: whether a close ends the program, after the closing save, asking the user
// first when that save failed.
#pragma once

#include <functional>

#include "interpreter/calculator.h"
#include "qt/clipboard_bridge.h"
#include "qt/save_failure_notice.h"

class QWidget;

namespace kalvoro {

class CloseQuestion {
 public:
  // Runs one of the calculator's handlers for `event` as the window runs any.
  using Deliver = std::function<void(const char* event, const std::function<void()>& handler)>;

  // Asks over `window`, whose title `notice` knows. The window, the calculator, the notice and
  // the clipboard must outlive this.
  CloseQuestion(QWidget& window, Calculator& calculator, SaveFailureNotice& notice,
                ClipboardBridge& clipboard, Deliver deliver);

  // A close the user asked for: true when the program has ended and the window closes, false
  // when it stays (the user kept it, or the question of an earlier close is still open).
  bool Close();
  // What a request to terminate does: the closing steps, and the end even when the file could
  // not be written, without a question nobody may be there to answer; the program's status then
  // says the settings were lost.
  void CloseWithoutAsking();

 private:
  // After a failed closing save: whether to close all the same.
  bool AskToCloseWithoutSaving();

  QWidget& window_;
  Calculator& calculator_;
  SaveFailureNotice& notice_;
  ClipboardBridge& clipboard_;
  Deliver deliver_;
};

}  // namespace kalvoro
