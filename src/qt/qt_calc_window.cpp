#include "qt/qt_calc_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "calc/value.h"
#include "qt/app_icon.h"
#include "qt/key_translation.h"

namespace kalvoro {
namespace {

// Twips at creation: the client area and the outer window's position.
constexpr int kClientWidthTwips = 2670;
constexpr int kClientHeightTwips = 2790;
constexpr int kLeftTwips = 1320;
constexpr int kTopTwips = 2265;
// Stored geometry means the same whatever the screen's resolution: a client pixel, which a
// high-resolution screen scales as a whole, is 15 twips.
constexpr double kTwipsPerPixel = 15;
constexpr int kBlinkIntervalMs = 700;
constexpr int kSaveDelayMs = 1000;
// Places are kept within this many pixels of the origin, so rectangle sums cannot overflow.
constexpr int kMaxPlace = 1 << 24;
// Beyond this many separate runs of changed pixels, one rectangle around them all is repainted
// instead: a region of more would cost Qt more than the pixels it spares.
constexpr std::size_t kMaxRepaintRects = 512;
constexpr char16_t kSaveFailedSuffix[] = u" - 保存できません";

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
      observedSettings_(settings,
                        [this](const SettingsWriteResult& result) { SettingsWritten(result); }),
      baseTitle_(QStringLiteral("Kalvoro")),
      logicalDpi_(LogicalDpi()),
      twipsPerPixel_(kTwipsPerPixel),
      canvas_(DevicePixelRatio()),
      timer1_(this),
      saveTimer_(this),
      debugWindow_(logicalDpi_),
      calculator_(*this, debugWindow_, observedSettings_) {
  debugWindow_.SetContents(&calculator_.View().DebugWindow());
  debugWindow_.SetCommand1Handler(
      [this] { Deliver("Command1", [this] { calculator_.ResetFromDebugWindow(); }); });

  ShowTitle();
  setWindowIcon(AppIcon());
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_InputMethodEnabled);
  // The window holds no controls, so it keeps the focus and every key reaches it.
  setFocusPolicy(Qt::StrongFocus);

  resize(Pixels(kClientWidthTwips), Pixels(kClientHeightTwips));
  move(Pixels(kLeftTwips), Pixels(kTopTwips));
  FitCanvas();
  canvas_.SetChangeListener([this](const QRect& rect) { Repaint(rect); });

  timer1_.setObjectName(QStringLiteral("Timer1"));
  timer1_.setInterval(kBlinkIntervalMs);
  connect(&timer1_, &QTimer::timeout, this,
          [this] { Deliver("Timer1", [this] { calculator_.TimerTick(); }); });
  timer1_.start();

  // Requests within the second are one save; a later request does not put it off.
  saveTimer_.setObjectName(QStringLiteral("SettingsSave"));
  saveTimer_.setSingleShot(true);
  saveTimer_.setInterval(kSaveDelayMs);
  connect(&saveTimer_, &QTimer::timeout, this, [this] { SaveSettingsNow(); });
  // The desktop session may end the program without closing the window, and so may a quit from
  // elsewhere in the application: the settings are saved all the same.
#if QT_CONFIG(sessionmanager)
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this] { SaveSettingsNow(); });
#endif
  connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
    if (!calculator_.Ended()) SaveSettingsNow();
  });

  Deliver("Load", [this] { calculator_.Load(); });
  const std::string notice = calculator_.LastSettingsLoad().FirstRunNotice();
  if (!notice.empty()) std::fprintf(stderr, "kalvoro: %s\n", notice.c_str());
}

QtCalcWindow::~QtCalcWindow() {
  canvas_.SetChangeListener(nullptr);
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

int QtCalcWindow::Pixels(int twips) const {
  return static_cast<int>(
      std::clamp<long>(std::lround(twips / twipsPerPixel_), -kMaxPlace, kMaxPlace));
}

int QtCalcWindow::Twips(int pixels) const {
  return static_cast<int>(std::lround(pixels * twipsPerPixel_));
}

void QtCalcWindow::ResizeClient(int width, int height) {
  const QSize before = size();
  resize(std::clamp(width, 1, kMaxClientSide), std::clamp(height, 1, kMaxClientSide));
  // A shown window has had its resize event by now; a hidden one gets it only when shown, but
  // the settings file sizes the window while it loads, before that.
  if (!isVisible() && size() != before) ClientSizeChanged();
}

void QtCalcWindow::AdoptFrame() {
  if (frameKnown_ || !isVisible()) return;
  const QSize frame = frameGeometry().size() - size();
  if (frame.isNull()) return;
  frameKnown_ = true;
  if (const std::optional<QSize> outer = std::exchange(outerBeforeFrame_, std::nullopt)) {
    ResizeClient(outer->width() - frame.width(), outer->height() - frame.height());
  }
}

void QtCalcWindow::MoveFrame(int left, int top) {
  // A window's pos() is its frame's top-left.
  move(left, top);
  if (!placeCheckPending_) {
    placeCheckPending_ = true;
    QMetaObject::invokeMethod(this, &QtCalcWindow::KeepOnScreen, Qt::QueuedConnection);
  }
}

void QtCalcWindow::KeepOnScreen() {
  if (!placeCheckPending_) return;
  placeCheckPending_ = false;
  const QRect frame = frameGeometry();
  const QScreen* nearest = nullptr;
  double nearestDistance = 0;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    if (area.intersects(frame)) return;
    const double dx = std::max({0, area.left() - frame.right(), frame.left() - area.right()});
    const double dy = std::max({0, area.top() - frame.bottom(), frame.top() - area.bottom()});
    const double distance = dx * dx + dy * dy;
    if (!nearest || distance < nearestDistance) {
      nearest = screen;
      nearestDistance = distance;
    }
  }
  if (!nearest) return;
  // Wholly inside the screen along each side it fits; along one it does not, at the screen's
  // start, so the title bar stays within reach.
  const QRect area = nearest->availableGeometry();
  const auto place = [](int at, int size, int start, int length) {
    return size <= length ? std::clamp(at, start, start + length - size) : start;
  };
  move(place(frame.left(), frame.width(), area.left(), area.width()),
       place(frame.top(), frame.height(), area.top(), area.height()));
}

void QtCalcWindow::Repaint(const QRect& rect) {
  // Changes are gathered and handed to Qt once after the event, so a key asks for one repaint
  // however many cells it drew. Cells come along a row one after another, so a rectangle that
  // continues the last one joins it: a redraw becomes a run a row, and Qt's region joins rows
  // that touch. Only beyond kMaxRepaintRects runs does one rectangle around them all stand in.
  if (pendingRepaint_.empty()) {
    QMetaObject::invokeMethod(this, &QtCalcWindow::FlushRepaint, Qt::QueuedConnection);
  } else {
    QRect& last = pendingRepaint_.back();
    // In plain integers: this runs for every cell drawn.
    if (rect.top() == last.top() && rect.bottom() == last.bottom() &&
        rect.left() <= last.right() + 1 && rect.right() >= last.left() - 1) {
      last.setCoords(std::min(last.left(), rect.left()), last.top(),
                     std::max(last.right(), rect.right()), last.bottom());
      return;
    }
    if (last.contains(rect)) return;
  }
  if (pendingRepaint_.size() < kMaxRepaintRects) {
    pendingRepaint_.push_back(rect);
    return;
  }
  QRect bounds = rect;
  for (const QRect& r : pendingRepaint_)
    bounds |= r;
  pendingRepaint_.assign(1, bounds);
}

void QtCalcWindow::FlushRepaint() {
  QRegion region;
  for (const QRect& rect : pendingRepaint_)
    region += rect;
  pendingRepaint_.clear();
  lastRepaintRequest_ = region;
  update(region);
}

void QtCalcWindow::SetTitle(const std::u16string& title) {
  baseTitle_ = QString::fromStdU16String(title);
  ShowTitle();
}

void QtCalcWindow::ShowTitle() {
  setWindowTitle(lastSaveFailed_ ? baseTitle_ + QString::fromUtf16(kSaveFailedSuffix) : baseTitle_);
}

void QtCalcWindow::SettingsWritten(const SettingsWriteResult& result) {
  if (!result.keptAsideAs.empty()) {
    std::fprintf(stderr, "kalvoro: the unreadable settings file was kept as %s\n",
                 result.keptAsideAs.c_str());
  }
  if (!result.written) {
    std::fprintf(stderr, "kalvoro: the settings file could not be written: %s\n",
                 result.reason.c_str());
  }
  lastSaveFailed_ = !result.written;
  lastSaveFailure_ = result.reason;
  ShowTitle();
}

WindowState QtCalcWindow::GetWindowState() const {
  const Qt::WindowStates states = windowState();
  if (states & Qt::WindowMinimized) return WindowState::Minimized;
  if (states & Qt::WindowFullScreen) return WindowState::FullScreen;
  if (states & Qt::WindowMaximized) return WindowState::Maximized;
  return WindowState::Normal;
}

void QtCalcWindow::SetWindowState(WindowState state) {
  Qt::WindowStates states =
      windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  if (state == WindowState::Minimized) states |= Qt::WindowMinimized;
  if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
  if (state == WindowState::FullScreen) states |= Qt::WindowFullScreen;
  if (states != windowState()) setWindowState(states);
}

int QtCalcWindow::OuterWidthTwips() const {
  return Twips(frameGeometry().width());
}

int QtCalcWindow::OuterHeightTwips() const {
  return Twips(frameGeometry().height());
}

int QtCalcWindow::LeftTwips() const {
  return Twips(frameGeometry().left());
}

int QtCalcWindow::TopTwips() const {
  return Twips(frameGeometry().top());
}

// The frame is what frameGeometry() adds to the client: nothing before the window was first
// shown, the last known frame after.
void QtCalcWindow::SetOuterWidthTwips(int twips) {
  const QRect frame = frameGeometry();
  if (!frameKnown_) outerBeforeFrame_ = QSize(Pixels(twips), frame.height());
  ResizeClient(Pixels(twips) - (frame.width() - width()), height());
}

void QtCalcWindow::SetOuterHeightTwips(int twips) {
  const QRect frame = frameGeometry();
  if (!frameKnown_) outerBeforeFrame_ = QSize(frame.width(), Pixels(twips));
  ResizeClient(width(), Pixels(twips) - (frame.height() - height()));
}

void QtCalcWindow::SetLeftTwips(int twips) {
  MoveFrame(Pixels(twips), frameGeometry().top());
}

void QtCalcWindow::SetTopTwips(int twips) {
  MoveFrame(frameGeometry().left(), Pixels(twips));
}

void QtCalcWindow::SetCellGeometry(const CellGeometry& geometry) {
  canvas_.SetCellGeometry(geometry);
}

void QtCalcWindow::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  canvas_.DrawCells(first, codes);
}

void QtCalcWindow::MoveRowsUp(GridSize grid, int rows) {
  canvas_.MoveRowsUp(grid, rows);
}

void QtCalcWindow::ClearImage() {
  canvas_.FillClient();
}

void QtCalcWindow::SetBorderLines(const BorderLines& lines) {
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
  // Text the input method composes or commits is not typed.
  return committing_ || !preedit_.isEmpty() ? InputMethodStatus::Composing : InputMethodStatus::Off;
}

void QtCalcWindow::EndProgram() {
  exitRequested_ = true;
  timer1_.stop();
  saveTimer_.stop();
  debugWindow_.Hide();
  hide();
  QCoreApplication::exit(0);
}

void QtCalcWindow::ScheduleSettingsSave() {
  if (!saveTimer_.isActive()) saveTimer_.start();
}

bool QtCalcWindow::SaveSettingsNow() {
  saveTimer_.stop();
  bool saved = false;
  Deliver("SaveSettings", [&] { saved = calculator_.SaveSettingsNow(); });
  return saved;
}

void QtCalcWindow::CloseWithoutAsking() {
  // A failed save has been reported as it happened; a shutdown cannot wait for an answer.
  Deliver("Unload", [this] { (void)calculator_.Unload(); });
}

QVariant QtCalcWindow::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle:
      // The input method's window opens at the cursor block.
      return canvas_.CursorBlockRect();
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void QtCalcWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  for (const QRect& rect : event->region())
    canvas_.Paint(painter, rect);
}

void QtCalcWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AdoptFrame();
  ClientSizeChanged();
}

void QtCalcWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  AdoptFrame();
}

void QtCalcWindow::showEvent(QShowEvent* event) {
  KeepOnScreen();
  QWidget::showEvent(event);
  AdoptFrame();
  // The frame may come only once the system has put the window up.
  if (!frameKnown_) {
    QMetaObject::invokeMethod(this, &QtCalcWindow::AdoptFrame, Qt::QueuedConnection);
  }
}

void QtCalcWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) ClientSizeChanged();
}

void QtCalcWindow::keyPressEvent(QKeyEvent* event) {
  if (const std::optional<std::int16_t> code = VirtualKeyCode(*event)) {
    Deliver("KeyDown", [&] { calculator_.KeyDown(*code); });
  }
  for (const std::int16_t code : CharacterCodes(*event)) {
    Deliver("KeyPress", [&] { calculator_.KeyPress(code); });
  }
  event->accept();
}

void QtCalcWindow::inputMethodEvent(QInputMethodEvent* event) {
  preedit_ = event->preeditString();
  const QString commit = event->commitString();
  committing_ = true;
  for (const QChar c : commit) {
    const auto code = static_cast<std::int16_t>(c.unicode());
    Deliver("KeyPress", [&] { calculator_.KeyPress(code); });
  }
  committing_ = false;
  event->accept();
}

void QtCalcWindow::closeEvent(QCloseEvent* event) {
  // A close while the question is open waits for its answer.
  if (askingToClose_) {
    event->ignore();
    return;
  }
  // The save's result is needed before the end: the window stays when the user keeps it.
  bool saved = false;
  Deliver("Unload", [&] { saved = calculator_.SaveForClosing(); });
  if (!saved) {
    askingToClose_ = true;
    const bool closeAnyway = AskToCloseWithoutSaving();
    askingToClose_ = false;
    // The question's own event loop may have run a close that did not ask.
    if (!closeAnyway && !calculator_.Ended()) {
      event->ignore();
      return;
    }
  }
  Deliver("Unload", [this] { calculator_.EndProgram(); });
  event->accept();
}

bool QtCalcWindow::AskToCloseWithoutSaving() {
  QMessageBox box(QMessageBox::Warning, baseTitle_,
                  QStringLiteral("設定を保存できません。保存せずに閉じますか？"),
                  QMessageBox::NoButton, this);
  box.setInformativeText(QString::fromStdString(lastSaveFailure_));
  const QPushButton* closeButton =
      box.addButton(QStringLiteral("閉じる"), QMessageBox::DestructiveRole);
  QPushButton* cancelButton = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(cancelButton);
  box.setEscapeButton(cancelButton);
  box.exec();
  return box.clickedButton() == closeButton;
}

bool QtCalcWindow::focusNextPrevChild(bool) {
  return false;
}

}  // namespace kalvoro
