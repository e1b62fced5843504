// Gathers what the canvas changed and moved during an event into one repaint request and one
// move of the window's pixels, handed to Qt once the event is over.
#pragma once

#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

#include "screen/window_host.h"

class QWidget;

namespace kalvoro {

class ClientCanvas;

class RepaintQueue {
 public:
  // Pixels the window moves up inside `area` rather than painting them again.
  struct RowMove {
    QRect area;
    int shift = 0;
  };

  // Repaints and scrolls `widget`, which shows `canvas`; both must outlive the queue.
  RepaintQueue(QWidget& widget, const ClientCanvas& canvas);

  // A changed part of the client.
  void Repaint(const QRect& rect);
  // The canvas moved the pixels of `area` up by `shift`: the window's own pixels move the same
  // way when the move is exact on the device, else the area is repainted.
  void RowsMoved(const QRect& area, int shift);
  // The border lines are overlays too: they stay where they are while the pixels under them move.
  void SetBorderLines(const BorderLines& lines) { borderLines_ = lines; }
  // Hands what is waiting to Qt now: the move first, then the repaint request.
  void Flush();
  // Whether a move waits: it must be made before Qt paints from the moved image.
  bool MovePending() const { return pendingMove_.shift != 0; }

  // The part of the client last handed to Qt to repaint.
  const QRegion& LastRequest() const { return lastRequest_; }
  // What was moved along with the last repaint request: nothing when shift is 0.
  const RowMove& LastMove() const { return lastMove_; }

 private:
  bool MovesWholeDevicePixels(const QRect& area, int shift) const;
  // What the overlays over `area` cover: they stay where they are while the pixels under them
  // move.
  void RepaintOverlays(const QRect& area);
  void QueueFlush();

  QWidget& widget_;
  const ClientCanvas& canvas_;
  std::optional<BorderLines> borderLines_;
  // Changed parts of the client waiting for one repaint request, and the move that goes before
  // it: the moves of one event are one move.
  std::vector<QRect> pendingRepaint_;
  RowMove pendingMove_;
  bool flushQueued_ = false;
  QRegion lastRequest_;
  RowMove lastMove_;
};

}  // namespace kalvoro
