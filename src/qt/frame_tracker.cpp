#include "qt/frame_tracker.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "frontend/frame_placement.h"
#include "qt/x11_size_hints.h"

namespace kalvoro {
namespace {

constexpr Qt::WindowStates kLargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;
// How long the way back to the normal window may go quiet before the window asks for its normal
// size and place itself: a window manager usually restores them, and a request of the window's
// own while it is still at it would be placed by the frame of the large state.
constexpr int kRestoreQuietMs = 1000;

PixelRect ToPixelRect(const QRect& rect) {
  return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QRect ToQRect(const PixelRect& rect) {
  return {rect.left, rect.top, rect.width, rect.height};
}

}  // namespace

FrameTracker::FrameTracker(QWidget& window, std::function<void()> clientSizeChanged,
                           std::function<void()> imageSizeChanged)
    : window_(window),
      clientSizeChanged_(std::move(clientSizeChanged)),
      imageSizeChanged_(std::move(imageSizeChanged)),
      restoreTimer_(&window) {
  restoreTimer_.setSingleShot(true);
  restoreTimer_.setInterval(kRestoreQuietMs);
  QObject::connect(&restoreTimer_, &QTimer::timeout, &window_, [this] {
    // Still on its way back: it has gone quiet.
    if (normalGeometry_.Follow(State(), ToPixelRect(window_.geometry())) != RestoreStep::None) {
      EndRestore();
    }
  });
}

WindowState FrameTracker::State() const {
  const Qt::WindowStates states = window_.windowState();
  if (states & Qt::WindowMinimized) return WindowState::Minimized;
  if (states & Qt::WindowFullScreen) return WindowState::FullScreen;
  if (states & Qt::WindowMaximized) return WindowState::Maximized;
  return WindowState::Normal;
}

void FrameTracker::SetState(WindowState state) {
  const Qt::WindowStates before = window_.windowState();
  Qt::WindowStates states =
      before & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
  if (state == WindowState::Minimized) states |= Qt::WindowMinimized;
  if (state == WindowState::Maximized) states |= Qt::WindowMaximized;
  if (state == WindowState::FullScreen) states |= Qt::WindowFullScreen;
  if (states != before) window_.setWindowState(states);
}

bool FrameTracker::Large(Qt::WindowStates states) {
  return (states & kLargeStates) != 0;
}

// The frame is what OuterGeometry() adds to the client: nothing before the window was first
// framed, the frame found then after.
void FrameTracker::SetOuterWidth(int pixels) {
  const QRect frame = OuterGeometry();
  if (!frameKnown_) outerBeforeFrame_ = QSize(pixels, frame.height());
  ResizeClient(pixels - (frame.width() - window_.width()), window_.height());
}

void FrameTracker::SetOuterHeight(int pixels) {
  const QRect frame = OuterGeometry();
  if (!frameKnown_) outerBeforeFrame_ = QSize(frame.width(), pixels);
  ResizeClient(window_.width(), pixels - (frame.height() - window_.height()));
}

void FrameTracker::ResizeClient(int width, int height) {
  const QSize before = window_.size();
  const SizeHintsGuard hints(window_);
  // Never below the minimum: one cell, once the cell size is known, and a pixel before, since a
  // native window cannot be empty.
  window_.resize(FitClientSide(width, std::max(window_.minimumWidth(), 1)),
                 FitClientSide(height, std::max(window_.minimumHeight(), 1)));
  // A shown window has had its resize event by now; a hidden one gets it only when shown, but
  // the settings file sizes the window while it loads, before that.
  if (!window_.isVisible() && window_.size() != before) clientSizeChanged_();
  NoteNormalGeometry();
}

void FrameTracker::SetMinimumCell(int width, int height) {
  const SizeHintsGuard hints(window_);
  window_.setMinimumSize(std::max(width, 1), std::max(height, 1));
}

void FrameTracker::AdoptFrame() {
  if (frameKnown_ || !window_.isVisible()) return;
  const QRect outer = window_.frameGeometry();
  const QRect client = window_.geometry();
  const QSize frame = outer.size() - client.size();
  if (frame.isNull()) return;
  frameKnown_ = true;
  frameMargins_ = QMargins(client.left() - outer.left(), client.top() - outer.top(),
                           outer.right() - client.right(), outer.bottom() - client.bottom());
  if (const std::optional<QSize> asked = std::exchange(outerBeforeFrame_, std::nullopt)) {
    ResizeClient(asked->width() - frame.width(), asked->height() - frame.height());
  }
  NoteNormalGeometry();
  // The place was checked with no frame; the title bar may stick out of the screen now.
  CheckPlaceLater();
}

void FrameTracker::Resized() {
  AdoptFrame();
  if (ShowsNormalGeometry()) {
    clientSizeChanged_();
  } else {
    // A large size never reaches the calculator; the image keeps what it holds meanwhile, and
    // the way back ends with a Resize of its own.
    imageSizeChanged_();
    FollowRestore();
  }
  // Only after the Resize, which yields: what it runs may say that this size is a maximise.
  SettleLater();
}

void FrameTracker::Moved() {
  AdoptFrame();
  SettleLater();
  FollowRestore();
}

void FrameTracker::StateChanged() {
  if (Large(window_.windowState())) {
    UndoMaximise();
  } else if (!normalGeometry_.RestorePending()) {
    clientSizeChanged_();
  }
}

void FrameTracker::Shown() {
  AdoptFrame();
  if (!frameKnown_) {
    QMetaObject::invokeMethod(
        &window_, [this] { AdoptFrame(); }, Qt::QueuedConnection);
  }
}

void FrameTracker::Painted() {
  if (frameKnown_ || frameCheckQueued_) return;
  frameCheckQueued_ = true;
  QMetaObject::invokeMethod(
      &window_,
      [this] {
        frameCheckQueued_ = false;
        AdoptFrame();
      },
      Qt::QueuedConnection);
}

void FrameTracker::MoveFrame(int left, int top) {
  // A window's pos() is its frame's top-left.
  {
    const SizeHintsGuard hints(window_);
    window_.move(left, top);
  }
  NoteNormalGeometry();
  CheckPlaceLater();
}

void FrameTracker::CheckPlaceLater() {
  if (!placeCheckPending_) {
    placeCheckPending_ = true;
    QMetaObject::invokeMethod(
        &window_, [this] { KeepOnScreen(); }, Qt::QueuedConnection);
  }
}

void FrameTracker::KeepOnScreen() {
  if (!placeCheckPending_) return;
  placeCheckPending_ = false;
  // A minimised window may be parked anywhere; a large one is on its way back.
  if (!ShowsNormalGeometry()) return;
  std::vector<PixelRect> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back(ToPixelRect(screen->availableGeometry()));
  const QRect frame = OuterGeometry();
  // A size stored on a larger screen is cut to this one's area, so the close button shows.
  const QRect fitted = ToQRect(FitOnNearestArea(ToPixelRect(frame), areas));
  if (fitted.size() != frame.size()) {
    ResizeClient(window_.width() - (frame.width() - fitted.width()),
                 window_.height() - (frame.height() - fitted.height()));
  }
  if (fitted.topLeft() != OuterGeometry().topLeft()) {
    const SizeHintsGuard hints(window_);
    window_.move(fitted.topLeft());
  }
  NoteNormalGeometry();
}

QPoint FrameTracker::PlaceOnNearestArea(const QRect& frame, std::span<const QRect> areas) {
  std::vector<PixelRect> pixelAreas;
  pixelAreas.reserve(areas.size());
  for (const QRect& area : areas)
    pixelAreas.push_back(ToPixelRect(area));
  return ToQRect(kalvoro::PlaceOnNearestArea(ToPixelRect(frame), pixelAreas)).topLeft();
}

bool FrameTracker::ShowsNormalGeometry() const {
  return normalGeometry_.Shown(State());
}

FrameAndClient FrameTracker::ShownGeometry() const {
  return {ToPixelRect(OuterGeometry()), ToPixelRect(window_.geometry())};
}

QRect FrameTracker::OuterGeometry() const {
  return frameKnown_ ? window_.geometry().marginsAdded(frameMargins_) : window_.frameGeometry();
}

FrameAndClient FrameTracker::Normal() const {
  return normalGeometry_.Normal(State(), ShownGeometry());
}

void FrameTracker::NoteNormalGeometry() {
  normalGeometry_.Note(State(), ShownGeometry());
}

void FrameTracker::SettleLater() {
  if (settleQueued_) return;
  settleQueued_ = true;
  QMetaObject::invokeMethod(
      &window_,
      [this] {
        settleQueued_ = false;
        NoteNormalGeometry();
      },
      Qt::QueuedConnection);
}

void FrameTracker::UndoMaximise() {
  normalGeometry_.TurnBackFromLarge();
  window_.setWindowState(window_.windowState() & ~kLargeStates);
  restoreTimer_.start();
}

void FrameTracker::FollowRestore() {
  switch (normalGeometry_.Follow(State(), ToPixelRect(window_.geometry()))) {
    case RestoreStep::None:
      return;
    case RestoreStep::Wait:
      restoreTimer_.start();  // still on its way
      return;
    case RestoreStep::End:
      EndRestore();
      return;
  }
}

void FrameTracker::SystemStateChanged(Qt::WindowStates states) {
  const bool large = Large(states);
  normalGeometry_.SystemStateChanged(large);
  if (!large) FollowRestore();
}

void FrameTracker::EndRestore() {
  restoreTimer_.stop();
  if (const std::optional<PixelRect> client =
          normalGeometry_.EndRestore(ToPixelRect(window_.geometry()))) {
    const SizeHintsGuard hints(window_);
    window_.setGeometry(ToQRect(*client));
  }
  clientSizeChanged_();
}

}  // namespace kalvoro
