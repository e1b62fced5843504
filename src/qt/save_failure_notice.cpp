#include "qt/save_failure_notice.h"

#include <QMessageBox>
#include <QPushButton>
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

bool SaveFailureNotice::ConfirmClose(bool closingSaveWritten, const Calculator& calculator) {
  if (!saveFailure_.MustAsk(closingSaveWritten)) return true;
  const bool closeAnyway = AskToCloseWithoutSaving();
  // The question's own event loop may have run a close that did not ask.
  return saveFailure_.Answered(closeAnyway, calculator.Ended());
}

bool SaveFailureNotice::AskToCloseWithoutSaving() {
  QMessageBox box(QMessageBox::Warning, calculatorTitle_,
                  QStringLiteral("設定を保存できません。保存せずに閉じますか？"),
                  QMessageBox::NoButton, &window_);
  box.setInformativeText(QString::fromStdString(saveFailure_.Reason()));
  const QPushButton* closeButton =
      box.addButton(QStringLiteral("閉じる"), QMessageBox::DestructiveRole);
  QPushButton* cancelButton = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(cancelButton);
  box.setEscapeButton(cancelButton);
  box.exec();
  return box.clickedButton() == closeButton;
}

}  // namespace kalvoro
