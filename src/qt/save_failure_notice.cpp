/*
 * Turns the outcome of loading and saving the settings into lines on standard error and a window
 * title. Each write result is printed, then handed to saveFailure_, which composes the title from
 * the calculator's own title and the marks of its settings file. Without a calculator the marks
 * are default ones and the messages that depend on it are skipped.
 */
#include "qt/save_failure_notice.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdio>
#include <string>

#include "state/settings_merge.h"

namespace kalvoro {

SaveFailureNotice::SaveFailureNotice(QWidget& window)
    : window_(window), calculatorTitle_(QStringLiteral("Kalvoro")) {}

// Keeps the bare title apart from the marks, so each ShowTitle composes afresh instead of adding
// marks to a title already marked.
void SaveFailureNotice::SetCalculatorTitle(const std::u16string& title) {
  calculatorTitle_ = QString::fromStdU16String(title);
  ShowTitle();
}

void SaveFailureNotice::ReportLoad() const {
  if (calculator_ == nullptr) return;
  const LoadedSettings& load = calculator_->LastSettingsLoad();
  for (const std::string& notice : {load.FirstRunNotice(), load.DamageNotice()}) {
    if (!notice.empty()) std::fprintf(stderr, "kalvoro: %s\n", notice.c_str());
  }
}

void SaveFailureNotice::ShowTitle() {
  const SettingsFileMarks marks =
      calculator_ ? SettingsFileMarks::Of(calculator_->View()) : SettingsFileMarks{};
  window_.setWindowTitle(
      QString::fromStdU16String(saveFailure_.Title(calculatorTitle_.toStdU16String(), marks)));
}

void SaveFailureNotice::EndedWithoutSaving() const {
  std::fprintf(stderr, "kalvoro: ended without saving the settings: %s\n",
               saveFailure_.Reason().c_str());
  // This only asks the event loop to end with that code; control still returns to the caller.
  QCoreApplication::exit(kExitNotSaved);
}

// The checks are independent, so one write can print several lines.
void SaveFailureNotice::SettingsWritten(const SettingsWriteResult& result) {
  if (!result.keptAsideAs.empty()) {
    // Only a file that read, damaged, is kept aside with a damage on record.
    const bool damaged = calculator_ && !calculator_->View().SettingsFileDamage().empty();
    std::fprintf(stderr, "kalvoro: the %s settings file was kept as %s\n",
                 damaged ? "damaged" : "unreadable", result.keptAsideAs.c_str());
  }
  if (!result.written) {
    std::fprintf(stderr, "kalvoro: the settings file could not be written: %s\n",
                 result.reason.c_str());
  }
  // Every save that leaves them out says so, as the title's mark stays while they are out.
  if (calculator_ && !calculator_->View().VariablesLeftOut().empty()) {
    std::fprintf(stderr, "kalvoro: %s\n",
                 LeftOutNotice(calculator_->View().VariablesLeftOut()).c_str());
  }
  // Noted comes before ShowTitle, which reads saveFailure_; the other way round the title would
  // lag one save behind.
  saveFailure_.Noted(result);
  ShowTitle();
}

}  // namespace kalvoro
