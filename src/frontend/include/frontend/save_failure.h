// What a window shows while the last save of the settings failed: a mark after its title, and a
// question before a close whose own save failed ends the program without the settings. The
// marks of a damaged file and of variables left out of it go in the same title.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/calculator_view.h"
#include "state/settings_store.h"

namespace kalvoro {

// Shown after the calculator's title while the last save failed.
inline constexpr char16_t kSaveFailedMark[] = u" - 保存できません";
// Shown from a load that found the settings file damaged, or from a save that kept a file it
// could not read aside, until the window closes: a copy of it was kept, and the user may want it.
inline constexpr char16_t kSettingsDamagedMark[] = u" - 設定ファイル破損";
// Shown while the last save had to leave variables out of a file another program had filled.
inline constexpr char16_t kVariablesLeftOutMark[] = u" - 変数を保存しきれません";

// What the settings file adds to the title besides a failed save; the failed save's mark comes
// last.
struct SettingsFileMarks {
  static SettingsFileMarks Of(const CalculatorView& view);

  bool damaged = false;
  bool variablesLeftOut = false;
};

class SaveFailure {
 public:
  // Every write of the settings file, whoever asked for it: the last one decides whether the
  // save failed; any that kept a copy of the old file aside marks the title from then on.
  void Noted(const SettingsWriteResult& result);
  bool LastSaveFailed() const { return failed_; }
  // Why the last save failed.
  const std::string& Reason() const { return reason_; }
  // The title a window shows for the calculator's own.
  [[nodiscard]] std::u16string Title(std::u16string_view calculatorTitle,
                                     SettingsFileMarks marks = {}) const;

  // --- A close asked for by the user. A termination (a signal, the session ending) asks no
  // one, since nobody may be there to answer: it saves and ends. ---

  // Whether a close goes ahead now: one that comes while the question is open, from the
  // question's own event loop, waits for its answer instead.
  bool CloseMayStart() const { return !asking_; }
  // After the close's own save: whether to ask before the program ends without the settings.
  // When it asks, the question is open until Answered.
  [[nodiscard]] bool MustAsk(bool closingSaveWritten);
  // The question's answer: whether the program ends. A program that ended meanwhile, by a close
  // that did not ask, stays ended whatever the answer.
  [[nodiscard]] bool Answered(bool closeAnyway, bool programEnded);

 private:
  bool failed_ = false;
  std::string reason_;
  bool copyKeptAside_ = false;
  bool asking_ = false;
};

}  // namespace kalvoro
