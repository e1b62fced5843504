// A failed save of the settings as the window shows it: a report on stderr, the title's mark
// while the last save failed, and the question a close whose own save failed asks first.
#pragma once

#include <QString>

#include <string>

#include "frontend/save_failure.h"
#include "interpreter/calculator.h"
#include "state/settings_store.h"

class QWidget;

namespace kalvoro {

class SaveFailureNotice {
 public:
  // Titles `window` and asks over it; the window must outlive this.
  explicit SaveFailureNotice(QWidget& window);

  // The calculator's own title, shown with the mark while the last save failed.
  void SetCalculatorTitle(const std::u16string& title);
  // Puts the title on the window.
  void ShowTitle();
  // Every write of the settings file comes here, whoever asked for it.
  void SettingsWritten(const SettingsWriteResult& result);
  bool LastSaveFailed() const { return saveFailure_.LastSaveFailed(); }

  // Whether a close goes ahead now: one that comes while the question is open waits for its
  // answer.
  bool CloseMayStart() const { return saveFailure_.CloseMayStart(); }
  // After the close's own save: whether the program ends, asking first when the save failed.
  // The question's own event loop may run anything, `calculator`'s end included.
  bool ConfirmClose(bool closingSaveWritten, const Calculator& calculator);

 private:
  // After a failed closing save: whether to close all the same.
  bool AskToCloseWithoutSaving();

  QWidget& window_;
  QString calculatorTitle_;
  SaveFailure saveFailure_;
};

}  // namespace kalvoro
