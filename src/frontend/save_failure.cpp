/*
 * Turns the outcome of saves into title marks, and guards a close with a question. Noted sets what
 * Title shows, while MustAsk and Answered open and shut the question that CloseMayStart checks.
 */
#include "frontend/save_failure.h"

namespace kalvoro {

void SaveFailure::Noted(const SettingsWriteResult& result) {
  failed_ = !result.written;
  reason_ = result.reason;
  // The copy stays where the save put it, so the mark stays too.
  if (!result.keptAsideAs.empty()) copyKeptAside_ = true;
}

SettingsFileMarks SettingsFileMarks::Of(const CalculatorView& view) {
  return {!view.SettingsFileDamage().empty(), !view.VariablesLeftOut().empty()};
}

std::u16string SaveFailure::Title(std::u16string_view calculatorTitle,
                                  SettingsFileMarks marks) const {
  std::u16string title(calculatorTitle);
  if (marks.damaged || copyKeptAside_) title += kSettingsDamagedMark;
  if (marks.variablesLeftOut) title += kVariablesLeftOutMark;
  if (failed_) title += kSaveFailedMark;
  return title;
}

bool SaveFailure::MustAsk(bool closingSaveWritten) {
  asking_ = !closingSaveWritten;
  return asking_;
}

bool SaveFailure::Answered(bool closeAnyway, bool programEnded) {
  // Cleared whatever the answer, so after a refusal the next close can start and ask again.
  asking_ = false;
  return closeAnyway || programEnded;
}

}  // namespace kalvoro
