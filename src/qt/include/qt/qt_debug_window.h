// The hidden debug window "watch" over Qt. The core keeps its controls' texts, so the widgets
// are built only when the window is first asked for (or shown), with the texts as they stand
// then: the running program never asks, and builds none. Once built, writes are cheap because
// the labels are refreshed once, after the event that wrote them, however many writes that
// event made. Text1's plain text is the evaluation trace, which may grow to hundreds of
// megabytes: the box is filled only when the window is shown or when asked to, never on a
// change.
#pragma once

#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "debugwin/debug_window_host.h"
#include "debugwin/watch.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kalvoro {

class QtDebugWindow : public DebugWindowHost {
 public:
  // `logicalDpi` turns the controls' twips into pixels, 1440 / `logicalDpi` twips to the pixel.
  // These are a form's design twips, not frontend/twips.h's: the labels and boxes hold text in
  // the system font, which grows with the logical DPI, so their room must grow with it. The main
  // window's twips are a stored size and place, fixed at 15 to the logical pixel so that a saved
  // window comes back the same everywhere; its own font is fixed in logical pixels too.
  explicit QtDebugWindow(double logicalDpi = 96);
  ~QtDebugWindow() override;
  QtDebugWindow(const QtDebugWindow&) = delete;
  QtDebugWindow& operator=(const QtDebugWindow&) = delete;

  // Where the labels' texts and the trace are read from; set once the calculator exists.
  void SetContents(const watch* contents) { contents_ = contents; }
  // What pressing Command1 runs.
  void SetCommand1Handler(std::function<void()> handler) { command1Handler_ = std::move(handler); }

  void Create() override {}
  void ControlChanged(DebugControl control) override;
  // Any number of writes asks for the one refresh a single write does.
  void ControlChangedTimes(DebugControl control, int times) override {
    if (times > 0) ControlChanged(control);
  }

  // Copies the changed texts into the controls now rather than after the current event.
  void Refresh();
  // Text1's plain text, the whole trace; it costs the trace's size.
  QString Text1PlainText() const;
  // Puts the trace into the Text1 box if it changed since the box was last filled.
  void FillText1();
  // Hides the window if it was built; builds nothing.
  void Hide();

  // The window and its controls, built on the first of these calls.
  QWidget* Window();
  QLabel* LabLocate() { return Label(DebugControl::LabLocate); }
  QLabel* TxtbWidth() { return Label(DebugControl::TxtbWidth); }
  QLabel* TxtbHeight() { return Label(DebugControl::TxtbHeight); }
  QPlainTextEdit* Text1();
  QPushButton* Command1();

  // --- For tests. ---
  // Whether the widgets were built.
  bool Created() const { return window_ != nullptr; }
  bool EverShown() const;
  // How many times a built label's text was replaced.
  int LabelUpdates() const { return labelUpdates_; }

 private:
  class Form;
  static constexpr std::size_t kLabels = 3;
  static std::size_t Index(DebugControl control) { return static_cast<std::size_t>(control); }
  void Build();
  QLabel* Label(DebugControl control);

  double twipsPerPixel_;
  const watch* contents_ = nullptr;
  std::unique_ptr<Form> window_;
  std::array<QLabel*, kLabels> labels_{};
  QPlainTextEdit* text1_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  std::array<bool, kLabels> dirty_{};
  bool text1Dirty_ = false;
  std::function<void()> command1Handler_;
  QTimer refreshTimer_;
  bool refreshPending_ = false;
  int labelUpdates_ = 0;
};

}  // namespace kalvoro
