// frmCalc over Qt: the calculator's main window, which turns Qt's events into the calculator's
// Load, Resize, Unload, key and timer events and into calls of the classes beside it. Its client
// area is the character screen (ClientCanvas, repainted through RepaintQueue); geometry and
// window state are FrameTracker's, selection by mouse MouseSelector's, copy and paste
// ClipboardBridge's, the menu ContextMenu's, the input method InputMethodComposition's, the
// icon WindowIcon's, the delayed save SettingsSaveTimer's, a failed save SaveFailureNotice's and
// the close CloseQuestion's.
#pragma once

#include <QPoint>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

class QMenu;

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "interpreter/calculator.h"
#include "qt/client_canvas.h"
#include "qt/clipboard_bridge.h"
#include "qt/close_question.h"
#include "qt/context_menu.h"
#include "qt/frame_tracker.h"
#include "qt/input_method_composition.h"
#include "qt/mouse_selector.h"
#include "qt/qt_debug_window.h"
#include "qt/repaint_queue.h"
#include "qt/save_failure_notice.h"
#include "qt/screen_announcer.h"
#include "qt/settings_save_timer.h"
#include "qt/window_icon.h"
#include "screen/selection.h"
#include "screen/window_host.h"
#include "state/observed_settings_store.h"
#include "state/settings_store.h"

namespace kalvoro {

class QtCalcWindow : public QWidget, public WindowHost {
  Q_OBJECT

 public:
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
  const QRegion& LastRepaintRequest() const { return repaintQueue_.LastRequest(); }
  using RowMove = RepaintQueue::RowMove;
  // What the window moved along with its last repaint request: nothing when shift is 0.
  const RowMove& LastMove() const { return repaintQueue_.LastMove(); }
  bool CursorBlockVisible() const { return canvas_.CursorBlockVisible(); }
  // Whether Timer1 is running; it stops when the program ends.
  bool TimerEnabled() const { return timer1_.isActive(); }

  // Writes the settings file now; a file that cannot be written is reported on stderr. True
  // once the program has ended: its last save is done.
  bool SaveSettingsNow();
  // Whether the last save failed; the title says so until one succeeds.
  bool LastSaveFailed() const { return saveNotice_.LastSaveFailed(); }
  // What a request to terminate does: the closing steps, and the end even when the file could
  // not be written, without a question nobody may be there to answer; the program's status then
  // says the settings were lost.
  void CloseWithoutAsking() { closeQuestion_.CloseWithoutAsking(); }
  bool SettingsSavePending() const { return saveTimer_.Pending(); }

  // --- Copy and paste. ---
  // Hands a text to the key path as typed keys, slice by slice between other events, after a
  // paste still going and the keys typed meanwhile.
  void Paste(const QString& text) { clipboard_.Paste(text); }
  // Whether pasted keys, or keys typed behind them, are still waiting.
  bool Pasting() const { return clipboard_.Pasting(); }
  // Opens the context menu at a point on the screen; the menu, open until an item is chosen.
  QMenu* OpenContextMenu(const QPoint& globalPos) { return contextMenu_.Open(globalPos); }

  // WindowHost
  void SetTitle(const std::u16string& title) override;
  // While the window is not normal, or on its way back, sizes and place are the normal
  // window's: a large size never reaches the calculator, nor the settings file.
  int ClientWidth() const override;
  int ClientHeight() const override;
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
  std::span<const std::uint64_t> HeldRowRevisions() const override;
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) override;
  void SetBorderLines(const BorderLines& lines) override;
  void SetCursorBlockSize(int width, int height) override;
  void MoveCursorBlock(int left, int top) override;
  void SetCursorBlockVisible(bool visible) override;
  void SetSelectionBlocks(std::span<const PixelRect> blocks) override;
  void SetTimerEnabled(bool enabled) override;
  void YieldToPendingEvents() override;
  InputMethodStatus GetInputMethodStatus() const override;
  void EndProgram() override;
  void ScheduleSettingsSave() override;

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void setVisible(bool visible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Tab is a character here, not a move to another control.
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs one of the calculator's event handlers; a fault in the core must not take the window
  // down, so it is reported and the window carries on.
  template <typename Handler>
  void Deliver(const char* event, Handler&& handler);
  void FitCanvas();
  // A new client size the calculator hears of: the canvas follows the client, then the
  // calculator's Resize.
  void ClientSizeChanged();

  // The menu keys, and Ctrl+C while a selection is shown (RouteSelectionKey); true when the key
  // was one of them.
  bool SelectionKey(const QKeyEvent& event);
  void DeliverKey(CalculatorKey key);
  // The menu's Select All: the whole screen, offered as the primary selection too.
  void SelectAll();

  MemorySettingsStore ownSettings_;  // used when no store is given
  ObservedSettingsStore observedSettings_;
  SaveFailureNotice saveNotice_{*this};
  WindowIcon windowIcon_{*this};
  double logicalDpi_;
  ClientCanvas canvas_;
  QTimer timer1_;
  SettingsSaveTimer saveTimer_;
  FrameTracker frame_;
  InputMethodComposition inputMethod_;
  QtDebugWindow debugWindow_;
  Calculator calculator_;
  ScreenAnnouncer announcer_{*this, calculator_};
  // Whether an event ends by telling a reader what changed: not while Load runs, which only
  // takes the first screen, nor while the window is being shown. Asking whether anyone listens
  // makes Qt connect to the accessibility bus, which the window need not wait for to be up.
  bool announcing_ = false;
  // The font waits until the window has been painted.
  bool glyphsRequested_ = false;
  bool watchingNativeWindow_ = false;
  bool exitRequested_ = false;
  RepaintQueue repaintQueue_{*this, canvas_};
  ClipboardBridge clipboard_{calculator_, [this](CalculatorKey key) { DeliverKey(key); }};
  MouseSelector mouseSelector_{calculator_, clipboard_};
  ContextMenu contextMenu_{*this, calculator_, clipboard_, [this] { SelectAll(); }};
  CloseQuestion closeQuestion_{
      *this, calculator_, saveNotice_, clipboard_,
      [this](const char* event, const std::function<void()>& handler) { Deliver(event, handler); }};
};

}  // namespace kalvoro
