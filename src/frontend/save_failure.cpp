#include "frontend/save_failure.h"

namespace kalvoro {

void SaveFailure::Noted(const SettingsWriteResult& result) {
  failed_ = !result.written;
  reason_ = result.reason;
}

std::u16string SaveFailure::Title(std::u16string_view calculatorTitle) const {
  std::u16string title(calculatorTitle);
  if (failed_) title += kSaveFailedMark;
  return title;
}

bool SaveFailure::MustAsk(bool closingSaveWritten) {
  asking_ = !closingSaveWritten;
  return asking_;
}

bool SaveFailure::Answered(bool closeAnyway, bool programEnded) {
  asking_ = false;
  return closeAnyway || programEnded;
}

}  // namespace kalvoro
