#include "qt/repaint_queue.h"

#include <QMetaObject>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "qt/client_canvas.h"

namespace kalvoro {
namespace {

// Beyond this many separate runs of changed pixels, one rectangle around them all is repainted
// instead: a region of more would cost Qt more than the pixels it spares.
constexpr std::size_t kMaxRepaintRects = 512;

}  // namespace

RepaintQueue::RepaintQueue(QWidget& widget, const ClientCanvas& canvas)
    : widget_(widget), canvas_(canvas) {}

void RepaintQueue::Repaint(const QRect& rect) {
  // Changes are gathered and handed to Qt once after the event, so a key asks for one repaint
  // however many cells it drew. Cells come along a row one after another, so a rectangle that
  // continues the last one joins it: a redraw becomes a run a row, and Qt's region joins rows
  // that touch. Only beyond kMaxRepaintRects runs does one rectangle around them all stand in.
  if (pendingRepaint_.empty()) {
    QueueFlush();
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

void RepaintQueue::RowsMoved(const QRect& area, int shift) {
  // Moves of one area add up; an earlier move of another area goes first.
  if (pendingMove_.shift != 0 && pendingMove_.area != area) Flush();
  if (!MovesWholeDevicePixels(area, shift)) {
    // What moved is repainted, as any change; the bottom keeps what it showed.
    Repaint(QRect(area.x(), area.y(), area.width(), area.height() - shift));
    return;
  }
  // What was changed but not yet painted, overlays included, moves up with the pixels that show
  // it; what lies outside the area stays where it is.
  RepaintOverlays(area);
  const std::size_t count = pendingRepaint_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const QRect rect = pendingRepaint_[i];
    if (!rect.intersects(area)) continue;
    const QRect moved = (rect & area).translated(0, -shift) & area;
    if (area.contains(rect)) {
      pendingRepaint_[i] = moved;
    } else if (!moved.isEmpty()) {
      pendingRepaint_.push_back(moved);
    }
  }
  std::erase_if(pendingRepaint_, [](const QRect& rect) { return rect.isEmpty(); });
  pendingMove_.area = area;
  pendingMove_.shift += shift;
  QueueFlush();
  RepaintOverlays(area);
}

bool RepaintQueue::MovesWholeDevicePixels(const QRect& area, int shift) const {
  // Qt moves device pixels by the widget's own ratio, which must be the canvas's, and only by
  // whole ones; it rounds the area's edges, which must then be the canvas's edges.
  const qreal ratio = widget_.devicePixelRatioF();
  if (ratio != canvas_.DevicePixelRatio()) return false;
  const auto whole = [ratio](int pixels) {
    const qreal device = pixels * ratio;
    return device == std::floor(device);
  };
  return whole(area.x()) && whole(area.y()) && whole(area.width()) && whole(area.height()) &&
         whole(shift);
}

void RepaintQueue::RepaintOverlays(const QRect& area) {
  const QRect client(0, 0, canvas_.Width(), canvas_.Height());
  const auto repaint = [&](const QRect& rect) {
    if (rect.intersects(area)) Repaint(rect & client);
  };
  if (canvas_.CursorBlockVisible()) repaint(canvas_.CursorBlockRect());
  for (const QRect& block : canvas_.SelectionBlocks())
    repaint(block);
  if (borderLines_) {
    for (const Segment& line : {borderLines_->line1, borderLines_->line2}) {
      repaint(QRect(QPoint(std::min(line.x1, line.x2), std::min(line.y1, line.y2)),
                    QPoint(std::max(line.x1, line.x2), std::max(line.y1, line.y2))));
    }
  }
}

void RepaintQueue::QueueFlush() {
  if (std::exchange(flushQueued_, true)) return;
  QMetaObject::invokeMethod(
      &widget_, [this] { Flush(); }, Qt::QueuedConnection);
}

void RepaintQueue::Flush() {
  flushQueued_ = false;
  if (pendingMove_.shift == 0 && pendingRepaint_.empty()) return;
  // The move goes first: Qt moves what it has painted, and what it has yet to paint with it.
  lastMove_ = std::exchange(pendingMove_, RowMove{});
  if (lastMove_.shift != 0) widget_.scroll(0, -lastMove_.shift, lastMove_.area);
  QRegion region;
  for (const QRect& rect : pendingRepaint_)
    region += rect;
  // Qt repaints what the move leaves behind at the bottom of its own accord; asked for here as
  // well, the request says all that is painted.
  const QRect& area = lastMove_.area;
  if (lastMove_.shift != 0)
    region +=
        QRect(area.x(), area.y() + area.height() - lastMove_.shift, area.width(), lastMove_.shift) &
        area;
  pendingRepaint_.clear();
  lastRequest_ = region;
  widget_.update(region);
}

}  // namespace kalvoro
