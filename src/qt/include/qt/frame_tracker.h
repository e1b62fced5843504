// The window's geometry and state over Qt: its frame, its normal size and place kept while it is
// maximised, minimised or on its way back, the undo of a maximise or full screen, and the frame
// kept within the nearest screen.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <optional>
#include <span>

#include "frontend/normal_geometry.h"
#include "screen/window_host.h"

class QWidget;

namespace kalvoro {

class FrameTracker {
 public:
  // Tracks `window`, which must outlive this. `clientSizeChanged` is the window's own handling
  // of a new client size (the canvas, then the calculator's Resize); `imageSizeChanged` is the
  // canvas alone, for a large size, which never reaches the calculator.
  FrameTracker(QWidget& window, std::function<void()> clientSizeChanged,
               std::function<void()> imageSizeChanged);

  WindowState State() const;
  // Asks for `state`; the states Qt holds besides it stay as they are.
  void SetState(WindowState state);
  // Whether the window shows its normal size and place now, so that they are read live.
  bool ShowsNormalGeometry() const;
  // The geometry of the normal window: the live one while the window shows it.
  FrameAndClient Normal() const;
  // The frame around the client, by the margins found when the window was first framed: a
  // window manager changes them while it maximises, before the window hears of the new state.
  QRect OuterGeometry() const;

  // The outer size asked for, in pixels; until the frame is known it counts as none.
  void SetOuterWidth(int pixels);
  void SetOuterHeight(int pixels);
  // Sets the client size; a hidden window gets no resize event, so it is handled here.
  void ResizeClient(int width, int height);
  void MoveFrame(int left, int top);
  void MoveFrameLeft(int left) { MoveFrame(left, OuterGeometry().top()); }
  void MoveFrameTop(int top) { MoveFrame(OuterGeometry().left(), top); }
  // The least client size: one cell of `width` by `height`, and a pixel at least.
  void SetMinimumCell(int width, int height);

  // Moves the frame within the available area of the nearest screen, when a check is due, cut
  // to that area first if it is larger.
  void KeepOnScreen();
  // Where `frame` goes to lie within the nearest of `areas` (PlaceOnNearestArea of the frontend).
  static QPoint PlaceOnNearestArea(const QRect& frame, std::span<const QRect> areas);

  // Keeps the normal size and place while the window shows them.
  void NoteNormalGeometry();

  // --- What the window hears from Qt. ---
  // The client was resized: the calculator follows while the window shows its normal size.
  void Resized();
  void Moved();
  // The widget's state changed, by the window system or by the window itself.
  void StateChanged();
  // The window system reported the states of the native window.
  void SystemStateChanged(Qt::WindowStates states);
  // The window was shown: the frame may come only once the system has put it up.
  void Shown();
  // The window was painted: the window manager has framed it, though neither its place nor its
  // size may have changed to say so.
  void Painted();

 private:
  // Whether Qt's states hold a maximise or full screen.
  static bool Large(Qt::WindowStates states);
  // NoteNormalGeometry after a resize or move, once the event is over: a window manager may say
  // only in its next event that the new size is a maximise.
  void SettleLater();
  // The first time the shown window has a frame, an outer size asked for before is made good.
  void AdoptFrame();
  // The window is never maximised or full screen: such a request is turned back to the normal
  // window, at the size and place it had.
  void UndoMaximise();
  // While the window is on its way back to normal, a resize or move ends the way back once the
  // window has its normal size and place again.
  void FollowRestore();
  void CheckPlaceLater();
  // The window is normal again: at its normal size and place, asked for if it is elsewhere.
  void EndRestore();
  // The frame and client the window shows now.
  FrameAndClient ShownGeometry() const;

  QWidget& window_;
  std::function<void()> clientSizeChanged_;
  std::function<void()> imageSizeChanged_;
  QTimer restoreTimer_;  // the way back to the normal window has gone quiet
  bool placeCheckPending_ = false;
  // The frame and client of the normal window, kept while it shows them. The outer geometry is
  // read from them while the window is not normal and while it is on its way back: on X11 the
  // way back ends well after it was asked for, a close included.
  NormalGeometry normalGeometry_;
  bool settleQueued_ = false;
  // Until the window is shown its frame is unknown and taken as none; the outer size asked for
  // meanwhile is kept, so the frame does not grow the window on every run.
  bool frameKnown_ = false;
  std::optional<QSize> outerBeforeFrame_;
  QMargins frameMargins_;
  bool frameCheckQueued_ = false;
};

}  // namespace kalvoro
