#include "qt/qt_calc_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "calc/value.h"
#include "frontend/frame_placement.h"
#include "frontend/selection_keys.h"
#include "frontend/twips.h"
#include "qt/accessible_screen.h"
#include "qt/key_translation.h"
#include "qt/x11_size_hints.h"

namespace kalvoro {
namespace {

// Twips at creation: the client area and the outer window's position.
constexpr int kClientWidthTwips = 2670;
constexpr int kClientHeightTwips = 2790;
constexpr int kLeftTwips = 1320;
constexpr int kTopTwips = 2265;
constexpr int kBlinkIntervalMs = 700;

double LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 0;
  return dpi > 0 ? dpi : 96;
}

qreal DevicePixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1;
}

}  // namespace

QtCalcWindow::QtCalcWindow(SettingsStore& settings)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      observedSettings_(
          settings,
          [this](const SettingsWriteResult& result) { saveNotice_.SettingsWritten(result); }),
      logicalDpi_(LogicalDpi()),
      canvas_(DevicePixelRatio()),
      timer1_(this),
      saveTimer_(*this, [this] { SaveSettingsNow(); }),
      frame_(
          *this, [this] { ClientSizeChanged(); }, [this] { FitCanvas(); }),
      debugWindow_(logicalDpi_),
      calculator_(*this, debugWindow_, observedSettings_) {
  AccessibleScreen::Install();
  debugWindow_.SetContents(&calculator_.View().DebugWindow());
  debugWindow_.SetCommand1Handler(
      [this] { Deliver("Command1", [this] { calculator_.ResetFromDebugWindow(); }); });

  saveNotice_.Follow(calculator_);
  saveNotice_.ShowTitle();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The window holds no controls, so it keeps the focus and every key reaches it.
  setFocusPolicy(Qt::StrongFocus);

  resize(StoredPixels(kClientWidthTwips), StoredPixels(kClientHeightTwips));
  move(StoredPixels(kLeftTwips), StoredPixels(kTopTwips));
  FitCanvas();
  canvas_.SetChangeListener([this](const QRect& rect) { repaintQueue_.Repaint(rect); });
  canvas_.SetMoveListener(
      [this](const QRect& area, int shift) { repaintQueue_.RowsMoved(area, shift); });

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(kBlinkIntervalMs);
  connect(&timer1_, &QTimer::timeout, this,
          [this] { Deliver("Timer1", [this] { calculator_.TimerTick(); }); });
  timer1_.start();

  // The desktop session may end the program without closing the window, and so may a quit from
  // elsewhere in the application: the settings are saved all the same.
#if QT_CONFIG(sessionmanager)
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { SaveSettingsNow(); });
#endif
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!calculator_.Ended()) SaveSettingsNow();
  });

  Deliver("Load", [this] { calculator_.Load(); });
  announcer_.TakeFirstScreen();
  announcing_ = true;
  frame_.NoteNormalGeometry();
  // The load may have found the file damaged, which the title marks from now on.
  saveNotice_.ShowTitle();
  saveNotice_.ReportLoad();
}

QtCalcWindow::~QtCalcWindow() {
  canvas_.SetChangeListener(nullptr);
  canvas_.SetMoveListener(nullptr);
}

template <typename Handler>
void QtCalcWindow::Deliver(const char* event, Handler&& handler) {
  // A fault in the core must not take the window down: report it and carry on.
  try {
    handler();
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "kalvoro: %s: runtime error %d\n", event,
                 static_cast<int>(error.Number()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kalvoro: %s: %s\n", event, error.what());
  }
  if (announcing_) announcer_.Announce();
}

void QtCalcWindow::FitCanvas() {
  if (canvas_.Width() != width() || canvas_.Height() != height()) {
    canvas_.Resize(width(), height());
  }
}

void QtCalcWindow::ClientSizeChanged() {
  FitCanvas();
  Deliver("Resize", [this] { calculator_.Resize(); });
}

bool QtCalcWindow::eventFilter(QObject* watched, QEvent* event) {
  // An expose paints at once, so a move waiting for the end of the event goes first.
  if (watched == windowHandle() && event->type() == QEvent::Expose && repaintQueue_.MovePending())
    repaintQueue_.Flush();
  // The native window hears of a state from the window system alone; the widget's own state
  // also follows what the window asks for itself.
  if (watched == windowHandle() && event->type() == QEvent::WindowStateChange &&
      event->spontaneous()) {
    frame_.SystemStateChanged(windowHandle()->windowStates());
  }
  return QWidget::eventFilter(watched, event);
}

bool QtCalcWindow::event(QEvent* event) {
  // The pixels must have moved before Qt paints from the moved image.
  if (event->type() == QEvent::UpdateRequest && repaintQueue_.MovePending()) repaintQueue_.Flush();
  return QWidget::event(event);
}

void QtCalcWindow::SetTitle(const std::u16string& title) {
  saveNotice_.SetCalculatorTitle(title);
}

int QtCalcWindow::ClientWidth() const {
  return frame_.Normal().client.width;
}

int QtCalcWindow::ClientHeight() const {
  return frame_.Normal().client.height;
}

WindowState QtCalcWindow::GetWindowState() const {
  return frame_.State();
}

void QtCalcWindow::SetWindowState(WindowState state) {
  frame_.SetState(state);
}

int QtCalcWindow::OuterWidthTwips() const {
  return TwipsFromPixels(frame_.Normal().frame.width);
}

int QtCalcWindow::OuterHeightTwips() const {
  return TwipsFromPixels(frame_.Normal().frame.height);
}

int QtCalcWindow::LeftTwips() const {
  return TwipsFromPixels(frame_.Normal().frame.left);
}

int QtCalcWindow::TopTwips() const {
  return TwipsFromPixels(frame_.Normal().frame.top);
}

void QtCalcWindow::SetOuterWidthTwips(int twips) {
  frame_.SetOuterWidth(StoredPixels(twips));
}

void QtCalcWindow::SetOuterHeightTwips(int twips) {
  frame_.SetOuterHeight(StoredPixels(twips));
}

void QtCalcWindow::SetLeftTwips(int twips) {
  frame_.MoveFrameLeft(StoredPixels(twips));
}

void QtCalcWindow::SetTopTwips(int twips) {
  frame_.MoveFrameTop(StoredPixels(twips));
}

void QtCalcWindow::SetCellGeometry(const CellGeometry& geometry) {
  canvas_.SetCellGeometry(geometry);
  frame_.SetMinimumCell(geometry.width, geometry.height);
}

void QtCalcWindow::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  canvas_.DrawCells(first, codes);
}

void QtCalcWindow::MoveRowsUp(GridSize grid, int rows) {
  canvas_.MoveRowsUp(grid, rows);
  announcer_.RowsMovedUp(rows);
}

void QtCalcWindow::ClearImage() {
  canvas_.FillClient();
}

std::span<const std::uint64_t> QtCalcWindow::HeldRowRevisions() const {
  return canvas_.HeldRowRevisions();
}

void QtCalcWindow::DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) {
  canvas_.DrawRow(row, revision, codes);
}

void QtCalcWindow::SetBorderLines(const BorderLines& lines) {
  repaintQueue_.SetBorderLines(lines);
  canvas_.SetBorderLines(lines);
}

void QtCalcWindow::SetCursorBlockSize(int width, int height) {
  canvas_.SetCursorBlockSize(width, height);
}

void QtCalcWindow::MoveCursorBlock(int left, int top) {
  canvas_.MoveCursorBlock(left, top);
}

void QtCalcWindow::SetCursorBlockVisible(bool visible) {
  canvas_.SetCursorBlockVisible(visible);
}

void QtCalcWindow::SetSelectionBlocks(std::span<const PixelRect> blocks) {
  canvas_.SetSelectionBlocks(blocks);
}

void QtCalcWindow::SetTimerEnabled(bool enabled) {
  // Enabling a running timer leaves its countdown alone.
  if (!enabled) {
    timer1_.stop();
  } else if (!timer1_.isActive()) {
    timer1_.start();
  }
}

void QtCalcWindow::YieldToPendingEvents() {
  QCoreApplication::processEvents();
}

InputMethodStatus QtCalcWindow::GetInputMethodStatus() const {
  return inputMethod_.Status();
}

void QtCalcWindow::EndProgram() {
  exitRequested_ = true;
  timer1_.stop();
  saveTimer_.Saved();
  debugWindow_.Hide();
  hide();
  QCoreApplication::exit(0);
}

void QtCalcWindow::ScheduleSettingsSave() {
  saveTimer_.Changed();
}

bool QtCalcWindow::SaveSettingsNow() {
  saveTimer_.Saved();
  bool saved = false;
  Deliver("SaveSettings", [&] { saved = calculator_.SaveSettingsNow(); });
  return saved;
}

QVariant QtCalcWindow::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (const std::optional<QVariant> answer =
          InputMethodComposition::Answer(query, canvas_.CursorBlockRect())) {
    return *answer;
  }
  return QWidget::inputMethodQuery(query);
}

void QtCalcWindow::paintEvent(QPaintEvent* event) {
  // Once the window is painted the window manager has framed it.
  frame_.Painted();
  QPainter painter(this);
  for (const QRect& rect : event->region())
    canvas_.Paint(painter, rect);
  // The first screen is all blanks and needs no font; it is loaded once the window has been
  // painted, before anyone can type. A glyph with ink before then loads it itself.
  if (!glyphsRequested_) {
    glyphsRequested_ = true;
    QTimer::singleShot(0, this, [this] { canvas_.PrepareGlyphs(); });
  }
}

void QtCalcWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  frame_.Resized();
}

void QtCalcWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  frame_.Moved();
}

void QtCalcWindow::setVisible(bool visible) {
  // Before the native window exists: its first place is then the frame's, whatever the frame
  // turns out to be. A move once it exists places the client, by a frame not yet known.
  if (visible) frame_.KeepOnScreen();
  // The show's own events (the pending resize and move) are told once the window is up.
  const bool announcing = std::exchange(announcing_, announcing_ && !visible);
  // Showing writes the hints again, just before the window manager first reads them.
  const SizeHintsGuard hints(*this);
  QWidget::setVisible(visible);
  announcing_ = announcing;
  if (visible && announcing_) announcer_.Announce();
}

void QtCalcWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWindow* native = windowHandle(); native && !watchingNativeWindow_) {
    native->installEventFilter(this);
    watchingNativeWindow_ = true;
  }
  // The frame may come only once the system has put the window up.
  frame_.Shown();
  windowIcon_.Shown();
}

void QtCalcWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) frame_.StateChanged();
}

void QtCalcWindow::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (SelectionKey(*event)) return;
  if (const std::optional<std::int16_t> code = VirtualKeyCode(*event)) {
    clipboard_.Type({.down = true, .code = *code});
  }
  for (const std::int16_t code : CharacterCodes(*event))
    clipboard_.Type({.down = false, .code = code});
}

void QtCalcWindow::inputMethodEvent(QInputMethodEvent* event) {
  inputMethod_.Take(*event, [this](std::int16_t code) {
    Deliver("KeyPress", [&] { calculator_.KeyPress(code); });
  });
  event->accept();
}

void QtCalcWindow::closeEvent(QCloseEvent* event) {
  event->setAccepted(closeQuestion_.Close());
}

bool QtCalcWindow::focusNextPrevChild(bool) {
  return false;
}

bool QtCalcWindow::SelectionKey(const QKeyEvent& event) {
  const std::optional<std::int16_t> virtualKey = VirtualKeyCode(event);
  if (!virtualKey) return false;
  switch (RouteSelectionKey(*virtualKey, HeldModifiers(event.modifiers()),
                            calculator_.View().Selection().has_value())) {
    case SelectionKeyAction::OpenContextMenu:
      // Under the cursor block, where the keyboard user is looking.
      (void)OpenContextMenu(mapToGlobal(canvas_.CursorBlockRect().bottomLeft()));
      return true;
    case SelectionKeyAction::CopySelection:
      return clipboard_.CopySelection();
    case SelectionKeyAction::ToCalculator:
      break;
  }
  return false;
}

void QtCalcWindow::DeliverKey(CalculatorKey key) {
  if (key.down) {
    Deliver("KeyDown", [&] { calculator_.KeyDown(key.code); });
  } else {
    Deliver("KeyPress", [&] { calculator_.KeyPress(key.code); });
  }
}

void QtCalcWindow::SelectAll() {
  Deliver("Select", [this] { calculator_.SelectAll(); });
  clipboard_.OfferSelection();
}

void QtCalcWindow::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = event->reason() == QContextMenuEvent::Mouse
                        ? event->globalPos()
                        : mapToGlobal(canvas_.CursorBlockRect().bottomLeft());
  (void)OpenContextMenu(at);
  event->accept();
}

void QtCalcWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    clipboard_.PastePrimarySelection();
    return;
  }
  if (event->button() != Qt::LeftButton) {
    // The right button's menu comes as a context menu event.
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  Deliver("Select", [&] { mouseSelector_.Press(event->position().toPoint(), event->timestamp()); });
}

void QtCalcWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!mouseSelector_.Drags(event->buttons())) return;
  Deliver("Select", [&] { mouseSelector_.Move(event->position().toPoint()); });
}

void QtCalcWindow::mouseReleaseEvent(QMouseEvent* event) {
  mouseSelector_.Release(event->button());
}

}  // namespace kalvoro
