// frmCalc over Qt: the calculator's main window. Its client area is the character screen, and it
// turns Qt's events into the calculator's Load, Resize, Unload, key, and timer events. It also
// saves the settings soon after they change and when the application quits without the window
// closing. While the last save failed its title says so, and a close whose save fails asks first.
#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interpreter/calculator.h"
#include "qt/client_canvas.h"
#include "qt/qt_debug_window.h"
#include "screen/window_host.h"
#include "state/observed_settings_store.h"
#include "state/settings_store.h"

namespace kalvoro {

class QtCalcWindow : public QWidget, public WindowHost {
  Q_OBJECT

 public:
  // The largest client side the window takes from the settings file, in pixels.
  static constexpr int kMaxClientSide = 8192;

  // Creates the window hidden and runs the calculator's Load, which reads `settings`; show() it
  // afterwards. `settings` must outlive the window.
  explicit QtCalcWindow(SettingsStore& settings);
  // The same with a settings file kept in memory, never on disk.
  QtCalcWindow() : QtCalcWindow(ownSettings_) {}
  ~QtCalcWindow() override;

  Calculator& GetCalculator() { return calculator_; }
  const ClientCanvas& Canvas() const { return canvas_; }
  QtDebugWindow& DebugWindow() { return debugWindow_; }
  // Whether the window asked the application to end.
  bool ExitRequested() const { return exitRequested_; }
  // The part of the client the window last asked Qt to repaint.
  const QRegion& LastRepaintRequest() const { return lastRepaintRequest_; }
  bool CursorBlockVisible() const { return canvas_.CursorBlockVisible(); }
  // Whether Timer1 is running; it stops when the program ends.
  bool TimerEnabled() const { return timer1_.isActive(); }

  // Writes the settings file now; a file that cannot be written is reported on stderr. True
  // once the program has ended: its last save is done.
  bool SaveSettingsNow();
  // Whether the last save failed; the title says so until one succeeds.
  bool LastSaveFailed() const { return lastSaveFailed_; }
  // What a request to terminate does: the closing steps, and the end even when the file could
  // not be written, without a question nobody may be there to answer.
  void CloseWithoutAsking();
  bool SettingsSavePending() const { return saveTimer_.isActive(); }
  // Brings the window onto the nearest screen if its place lies off every screen. Runs after a
  // change of place, once the event that made it is over, and before the window is shown.
  void KeepOnScreen();

  // WindowHost
  void SetTitle(const std::u16string& title) override;
  int ClientWidth() const override { return width(); }
  int ClientHeight() const override { return height(); }
  WindowState GetWindowState() const override;
  void SetWindowState(WindowState state) override;
  int OuterWidthTwips() const override;
  int OuterHeightTwips() const override;
  int LeftTwips() const override;
  int TopTwips() const override;
  void SetOuterWidthTwips(int twips) override;
  void SetOuterHeightTwips(int twips) override;
  void SetLeftTwips(int twips) override;
  void SetTopTwips(int twips) override;
  void SetCellGeometry(const CellGeometry& geometry) override;
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes) override;
  void MoveRowsUp(GridSize grid, int rows) override;
  void ClearImage() override;
  void SetBorderLines(const BorderLines& lines) override;
  void SetCursorBlockSize(int width, int height) override;
  void MoveCursorBlock(int left, int top) override;
  void SetCursorBlockVisible(bool visible) override;
  void SetTimerEnabled(bool enabled) override;
  void YieldToPendingEvents() override;
  InputMethodStatus GetInputMethodStatus() const override;
  void EndProgram() override;
  void ScheduleSettingsSave() override;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Tab is a character here, not a move to another control.
  bool focusNextPrevChild(bool next) override;

 private:
  // Runs one of the calculator's event handlers; a fault in the core must not take the window
  // down, so it is reported and the window carries on.
  template <typename Handler>
  void Deliver(const char* event, Handler&& handler);
  void FitCanvas();
  // What a resize event does: the canvas follows the client, then the calculator's Resize.
  void ClientSizeChanged();
  // Sets the client size; a hidden window gets no resize event, so it is handled here.
  void ResizeClient(int width, int height);
  void MoveFrame(int left, int top);
  // The first time the shown window has a frame, an outer size asked for before is made good.
  void AdoptFrame();
  int Pixels(int twips) const;
  int Twips(int pixels) const;
  void Repaint(const QRect& rect);
  void FlushRepaint();
  // Every write of the settings file comes here, whoever asked for it.
  void SettingsWritten(const SettingsWriteResult& result);
  void ShowTitle();
  // After a failed closing save: whether to close all the same.
  bool AskToCloseWithoutSaving();

  MemorySettingsStore ownSettings_;  // used when no store is given
  ObservedSettingsStore observedSettings_;
  QString baseTitle_;  // the title the calculator set
  bool lastSaveFailed_ = false;
  std::string lastSaveFailure_;  // why it failed
  bool askingToClose_ = false;
  double logicalDpi_;
  double twipsPerPixel_;
  ClientCanvas canvas_;
  QTimer timer1_;
  QTimer saveTimer_;
  QtDebugWindow debugWindow_;
  Calculator calculator_;
  bool placeCheckPending_ = false;
  // Until the window is shown its frame is unknown and taken as none; the outer size asked for
  // meanwhile is kept, so the frame does not grow the window on every run.
  bool frameKnown_ = false;
  std::optional<QSize> outerBeforeFrame_;
  QString preedit_;
  bool committing_ = false;
  bool exitRequested_ = false;
  // Changed parts of the client waiting for one repaint request.
  std::vector<QRect> pendingRepaint_;
  QRegion lastRepaintRequest_;
};

}  // namespace kalvoro
