// The hidden debug window's contents: the cursor index, the grid size and (through the trace)
// the evaluation log. The core writes here; the platform host mirrors it when it likes.
#pragma once

#include <string>
#include <string_view>

#include "calc/trace.h"
#include "debugwin/debug_window_host.h"

namespace kalvoro {

class watch {
 public:
  explicit watch(DebugWindowHost& host) : host_(host) {}

  void SetLabLocate(std::u16string_view text) { Write(DebugControl::LabLocate, labLocate_, text); }
  // `times` writes of one text in a row, each one told to the host.
  void SetLabLocate(std::u16string_view text, int times) {
    Write(DebugControl::LabLocate, labLocate_, text, times);
  }
  void SetTxtbWidth(std::u16string_view text) { Write(DebugControl::TxtbWidth, txtbWidth_, text); }
  void SetTxtbHeight(std::u16string_view text) {
    Write(DebugControl::TxtbHeight, txtbHeight_, text);
  }
  // Text1's plain text is the evaluation trace.
  void AttachText1(const EvaluationTrace& trace) { text1_ = &trace; }
  // The trace gained text.
  void Text1Changed();
  // Text1's whole plain text, newest line first; it costs the trace's size.
  std::u16string Text1PlainText() const { return text1_ ? text1_->Text() : std::u16string(); }
  const EvaluationTrace* Text1() const { return text1_; }

  const std::u16string& LabLocate() const { return labLocate_; }
  const std::u16string& TxtbWidth() const { return txtbWidth_; }
  const std::u16string& TxtbHeight() const { return txtbHeight_; }
  bool Created() const { return created_; }

 private:
  void EnsureCreated();
  void Write(DebugControl control, std::u16string& field, std::u16string_view text, int times = 1);

  DebugWindowHost& host_;
  bool created_ = false;
  const EvaluationTrace* text1_ = nullptr;
  std::u16string labLocate_ = u"labLocate";
  std::u16string txtbWidth_ = u"Label4";
  std::u16string txtbHeight_ = u"Label4";
};

// For a calculator without a debug window to mirror into.
class NullDebugWindowHost : public DebugWindowHost {
 public:
  void Create() override {}
  void ControlChanged(DebugControl) override {}
  void ControlChangedTimes(DebugControl, int) override {}
};

}  // namespace kalvoro
