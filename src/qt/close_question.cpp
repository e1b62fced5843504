#include "qt/close_question.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <utility>

namespace kalvoro {

CloseQuestion::CloseQuestion(QWidget& window, Calculator& calculator, SaveFailureNotice& notice,
                             ClipboardBridge& clipboard, Deliver deliver)
    : window_(window),
      calculator_(calculator),
      notice_(notice),
      clipboard_(clipboard),
      deliver_(std::move(deliver)) {}

bool CloseQuestion::Close() {
  // No key of a paste may arrive while the window closes or asks whether to.
  clipboard_.EndPaste();
  SaveFailure& failure = notice_.Failure();
  // A close while the question is open waits for its answer.
  if (!failure.CloseMayStart()) return false;
  // The save's result is needed before the end: the window stays when the user keeps it.
  bool saved = false;
  deliver_("Unload", [&] { saved = calculator_.SaveForClosing(); });
  if (failure.MustAsk(saved)) {
    const bool closeAnyway = AskToCloseWithoutSaving();
    // The question's own event loop may have run a close that did not ask.
    if (!failure.Answered(closeAnyway, calculator_.Ended())) return false;
  }
  deliver_("Unload", [this] { calculator_.EndProgram(); });
  return true;
}

void CloseQuestion::CloseWithoutAsking() {
  const bool wasRunning = !calculator_.Ended();
  // A failed save has been reported as it happened; a shutdown cannot wait for an answer.
  deliver_("Unload", [this] { (void)calculator_.Unload(); });
  if (wasRunning && notice_.LastSaveFailed()) notice_.EndedWithoutSaving();
}

bool CloseQuestion::AskToCloseWithoutSaving() {
  QMessageBox box(QMessageBox::Warning, notice_.CalculatorTitle(),
                  QStringLiteral("設定を保存できません。保存せずに閉じますか？"),
                  QMessageBox::NoButton, &window_);
  box.setInformativeText(QString::fromStdString(notice_.Failure().Reason()));
  const QPushButton* closeButton =
      box.addButton(QStringLiteral("閉じる"), QMessageBox::DestructiveRole);
  QPushButton* cancelButton = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(cancelButton);
  box.setEscapeButton(cancelButton);
  box.exec();
  return box.clickedButton() == closeButton;
}

}  // namespace kalvoro
