// A failed save of the settings as the window shows it: a report on stderr and the title's mark
// while the last save failed.
#pragma once

#include <QString>

#include <string>

#include "frontend/save_failure.h"
#include "state/settings_store.h"

class QWidget;

namespace kalvoro {

class SaveFailureNotice {
 public:
  // Titles `window`; the window must outlive this.
  explicit SaveFailureNotice(QWidget& window);

  // The calculator's own title, shown with the mark while the last save failed.
  void SetCalculatorTitle(const std::u16string& title);
  const QString& CalculatorTitle() const { return calculatorTitle_; }
  // Puts the title on the window.
  void ShowTitle();
  // Every write of the settings file comes here, whoever asked for it.
  void SettingsWritten(const SettingsWriteResult& result);
  bool LastSaveFailed() const { return saveFailure_.LastSaveFailed(); }
  // What the last save left, which the close's question goes by too.
  SaveFailure& Failure() { return saveFailure_; }

 private:
  QWidget& window_;
  QString calculatorTitle_;
  SaveFailure saveFailure_;
};

}  // namespace kalvoro
