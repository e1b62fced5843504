// frmCalc over Qt: the calculator's main window. Its client area is the character screen, and it
// turns Qt's events into the calculator's Load, Resize, Unload, key, and timer events.
#pragma once

#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "interpreter/calculator.h"
#include "platform/qt/client_canvas.h"
#include "platform/qt/qt_debug_window.h"
#include "platform/window_host.h"

namespace kalvoro {

class QtCalcWindow : public QWidget, public WindowHost {
  Q_OBJECT

 public:
  // Creates the window hidden and runs the calculator's Load; show() it afterwards.
  QtCalcWindow();
  ~QtCalcWindow() override;

  Calculator& GetCalculator() { return calculator_; }
  const ClientCanvas& Canvas() const { return canvas_; }
  QtDebugWindow& DebugWindow() { return debugWindow_; }
  // Whether the window asked the application to end.
  bool ExitRequested() const { return exitRequested_; }
  // The part of the client the window last asked Qt to repaint.
  const QRegion& LastRepaintRequest() const { return lastRepaintRequest_; }

  // WindowHost
  void SetTitle(const std::u16string& title) override;
  int ClientWidth() const override { return width(); }
  int ClientHeight() const override { return height(); }
  WindowState GetWindowState() const override;
  void SetWindowState(WindowState state) override;
  void FillBox(int left, int top, int width, int height) override;
  void FillClient() override;
  void SetTextColor(TextColor color) override;
  void DrawText(int x, int y, const std::u16string& text) override;
  void SetBorderLines(int line1X1, int line1Y1, int line1X2, int line1Y2, int line2X1, int line2Y1,
                      int line2X2, int line2Y2) override;
  void SetCursorBlockSize(int width, int height) override;
  void MoveCursorBlock(int left, int top) override;
  void SetCursorBlockVisible(bool visible) override;
  bool CursorBlockVisible() const override;
  void SetTimerEnabled(bool enabled) override;
  bool TimerEnabled() const override;
  void YieldToPendingEvents() override;
  int InputMethodStatus() const override;
  void EndProgram() override;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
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
  void Repaint(const QRect& rect);
  void FlushRepaint();

  double logicalDpi_;
  ClientCanvas canvas_;
  QTimer timer1_;
  QtDebugWindow debugWindow_;
  Calculator calculator_;
  QString preedit_;
  bool committing_ = false;
  bool exitRequested_ = false;
  // Changed parts of the client waiting for one repaint request.
  std::vector<QRect> pendingRepaint_;
  bool repaintMerged_ = false;  // the pending changes are one rectangle around them all
  QRegion lastRepaintRequest_;
};

}  // namespace kalvoro
