// A failed save of the settings as the window shows it: a report on stderr and the title's mark
// while the last save failed; beside it the marks and reports of a damaged file and of variables
// left out of the file.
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
  // Titles `window`; the window must outlive this.
  explicit SaveFailureNotice(QWidget& window);

  // The calculator whose settings file the title and the reports speak of, once it is made; it
  // must outlive this.
  void Follow(const Calculator& calculator) { calculator_ = &calculator; }
  // Says on stderr what the load found wrong with the file: not used, or damaged.
  void ReportLoad() const;

  // The calculator's own title, shown with the mark while the last save failed.
  void SetCalculatorTitle(const std::u16string& title);
  const QString& CalculatorTitle() const { return calculatorTitle_; }
  // Puts the title on the window.
  void ShowTitle();
  // Every write of the settings file comes here, whoever asked for it.
  void SettingsWritten(const SettingsWriteResult& result);
  bool LastSaveFailed() const { return saveFailure_.LastSaveFailed(); }
  // A termination whose save failed: says so, and ends the event loop with kExitNotSaved, so
  // that whoever asked for it can tell the settings were lost.
  static constexpr int kExitNotSaved = 3;
  void EndedWithoutSaving() const;
  // What the last save left, which the close's question goes by too.
  SaveFailure& Failure() { return saveFailure_; }

 private:
  QWidget& window_;
  const Calculator* calculator_ = nullptr;
  QString calculatorTitle_;
  SaveFailure saveFailure_;
};

}  // namespace kalvoro
