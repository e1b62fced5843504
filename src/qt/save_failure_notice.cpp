#include "qt/save_failure_notice.h"

#include <QWidget>

#include <cstdio>

namespace kalvoro {

SaveFailureNotice::SaveFailureNotice(QWidget& window)
    : window_(window), calculatorTitle_(QStringLiteral("Kalvoro")) {}

void SaveFailureNotice::SetCalculatorTitle(const std::u16string& title) {
  calculatorTitle_ = QString::fromStdU16String(title);
  ShowTitle();
}

void SaveFailureNotice::ShowTitle() {
  window_.setWindowTitle(
      QString::fromStdU16String(saveFailure_.Title(calculatorTitle_.toStdU16String())));
}

void SaveFailureNotice::SettingsWritten(const SettingsWriteResult& result) {
  if (!result.keptAsideAs.empty()) {
    std::fprintf(stderr, "kalvoro: the unreadable settings file was kept as %s\n",
                 result.keptAsideAs.c_str());
  }
  if (!result.written) {
    std::fprintf(stderr, "kalvoro: the settings file could not be written: %s\n",
                 result.reason.c_str());
  }
  saveFailure_.Noted(result);
  ShowTitle();
}

}  // namespace kalvoro
