#include "qt/client_canvas.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kalvoro {
namespace {

constexpr std::uint32_t kBlack = 0xff000000u;

// The pixels a 1-pixel line covers, both end points included.
QRect LineRect(const QLine& line) {
  return QRect(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())),
               QPoint(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2())));
}

QRect ToQRect(const PixelRect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

PixelRect ToPixelRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

qreal UsableRatio(qreal ratio) {
  return ratio >= 1.0 ? std::min(ratio, 3.0) : 1.0;
}

}  // namespace

struct ClientCanvas::State {
  explicit State(qreal ratio) : rasterizer(UsableRatio(ratio)), image(rasterizer, ratio) {}

  qreal Scale() const { return image.Scale(); }
  QRect Device(const QRect& r) const { return ToQRect(image.DeviceRect(ToPixelRect(r))); }
  QRect ClientRect() const { return QRect(0, 0, image.Width(), image.Height()); }
  void Changed(const QRect& r) const { image.ReportChange(ToPixelRect(r)); }

  // The image's pixels as a QImage over them, no copy: valid until the next drawing.
  QImage View() const {
    const GreyImage& pixels = image.Pixels();
    if (pixels.Null()) return QImage();
    return QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.Stride(),
                  QImage::Format_Grayscale8);
  }
  // Device line y of the image, in its ring of lines.
  const std::uint8_t* Line(const GreyImage& pixels, int y) const {
    int line = image.RingTop() + y;
    if (line >= pixels.Height()) line -= pixels.Height();
    return pixels.Line(line);
  }

  void PaintLine(QPainter& painter, const QLine& line, const QRect& area) const;
  void PaintDevice(QPainter& painter, const QRect& area) const;
  void PaintOverlays(QPainter& painter, const QRect& area) const;
  // The image and the lines under a rectangle of device pixels; past the image's edge, black.
  QImage Under(const QRect& area) const;
  void PaintSelection(QPainter& painter, const QRect& area) const;

  FontGlyphRasterizer rasterizer;
  ClientImage image;
  // The lines exist once they have been placed.
  std::optional<std::pair<QLine, QLine>> lines;
  QRect cursor{0, 0, 0, 0};
  bool cursorVisible = true;
  std::vector<QRect> selection;
};

// Painting is in device pixels: the painter maps them one for one.
void ClientCanvas::State::PaintLine(QPainter& painter, const QLine& line, const QRect& area) const {
  if (line.x1() == line.x2() || line.y1() == line.y2()) {
    const QRect r = Device(LineRect(line)) & area;
    if (!r.isEmpty()) painter.fillRect(r, ClientCanvas::BorderLineColor());
    return;
  }
  painter.save();
  painter.setClipRect(area);
  painter.scale(Scale(), Scale());
  painter.setPen(QPen(ClientCanvas::BorderLineColor(), 1));
  painter.drawLine(line);
  painter.restore();
}

void ClientCanvas::State::PaintDevice(QPainter& painter, const QRect& area) const {
  const QImage view = View();
  const QRect client = Device(ClientRect());
  const QRect shown = area & client & view.rect();
  if (!shown.isEmpty()) {
    // In two parts where the ring of lines wraps inside the area.
    const int imageHeight = view.height();
    const int bufferTop = (image.RingTop() + shown.top()) % imageHeight;
    const int first = std::min(shown.height(), imageHeight - bufferTop);
    const QRect upper(shown.left(), shown.top(), shown.width(), first);
    painter.drawImage(QRectF(upper), view, QRectF(upper.translated(0, bufferTop - shown.top())));
    if (first < shown.height()) {
      const QRect lower(shown.left(), shown.top() + first, shown.width(), shown.height() - first);
      painter.drawImage(QRectF(lower), view, QRectF(lower.translated(0, -lower.top())));
    }
  }
  // The margin beyond the cells, and a window briefly larger than its client, are black.
  for (const QRect& r : QRegion(area).subtracted(QRegion(shown)))
    painter.fillRect(r, Qt::black);
  PaintOverlays(painter, area);
}

void ClientCanvas::State::PaintOverlays(QPainter& painter, const QRect& area) const {
  if (lines) {
    PaintLine(painter, lines->first, area);
    PaintLine(painter, lines->second, area);
  }
  PaintSelection(painter, area);
  const QRect block = Device(cursor & ClientRect()) & area;
  if (!cursorVisible || block.isEmpty()) return;
  // The block inverts what lies under it, lines and selection included; the image itself is
  // left alone.
  QImage under = Under(block);
  for (const QRect& selected : selection) {
    const QRect both = Device(selected & ClientRect()) & block;
    if (both.isEmpty()) continue;
    const QRect inside = both.translated(-block.topLeft());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      auto* pixel = reinterpret_cast<std::uint32_t*>(under.scanLine(y)) + inside.left();
      for (int x = 0; x < inside.width(); ++x)
        pixel[x] ^= 0x00ffffffu;
    }
  }
  under.invertPixels();
  painter.drawImage(QRectF(block), under, QRectF(under.rect()));
}

QImage ClientCanvas::State::Under(const QRect& area) const {
  // Past the image's edge it is black, as the margin shows.
  QImage under(area.size(), QImage::Format_RGB32);
  under.fill(kBlack);
  const GreyImage& pixels = image.Pixels();
  const QRect inside = area & QRect(0, 0, pixels.Width(), pixels.Height());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    auto* dst = reinterpret_cast<std::uint32_t*>(under.scanLine(y - area.top())) +
                (inside.left() - area.left());
    const std::uint8_t* src = Line(pixels, y) + inside.left();
    for (int x = 0; x < inside.width(); ++x)
      dst[x] = kBlack | (std::uint32_t{src[x]} * 0x010101u);
  }
  if (lines) {
    QPainter linePainter(&under);
    linePainter.translate(-area.topLeft());
    PaintLine(linePainter, lines->first, area);
    PaintLine(linePainter, lines->second, area);
  }
  return under;
}

void ClientCanvas::State::PaintSelection(QPainter& painter, const QRect& area) const {
  for (const QRect& selected : selection) {
    const QRect part = Device(selected & ClientRect()) & area;
    if (part.isEmpty()) continue;
    QImage under = Under(part);
    under.invertPixels();
    painter.drawImage(QRectF(part), under, QRectF(under.rect()));
  }
}

QColor ClientCanvas::BorderLineColor() {
  return QColor(192, 192, 192);
}

ClientCanvas::ClientCanvas(qreal devicePixelRatio)
    : state_(std::make_unique<State>(devicePixelRatio)) {}

ClientCanvas::~ClientCanvas() = default;

void ClientCanvas::Resize(int width, int height) {
  state_->image.Resize(width, height);
}

int ClientCanvas::Width() const {
  return state_->image.Width();
}
int ClientCanvas::Height() const {
  return state_->image.Height();
}
qreal ClientCanvas::DevicePixelRatio() const {
  return state_->Scale();
}
QRect ClientCanvas::DeviceRect(const QRect& rect) const {
  return state_->Device(rect);
}

void ClientCanvas::PrepareGlyphs() const {
  state_->image.PrepareGlyphs();
}

bool ClientCanvas::GlyphsPrepared() const {
  return state_->image.GlyphsPrepared();
}

void ClientCanvas::SetCellGeometry(const CellGeometry& geometry) {
  state_->image.SetCellGeometry(geometry);
}

void ClientCanvas::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  state_->image.DrawCells(first, codes);
}

std::span<const std::uint64_t> ClientCanvas::HeldRowRevisions() const {
  return state_->image.HeldRowRevisions();
}

void ClientCanvas::DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) {
  state_->image.DrawRow(row, revision, codes);
}

void ClientCanvas::SetDrawEveryCell(bool every) {
  state_->image.SetDrawEveryCell(every);
}

void ClientCanvas::MoveRowsUp(GridSize grid, int rows) {
  state_->image.MoveRowsUp(grid, rows);
}

void ClientCanvas::FillBox(int left, int top, int width, int height) {
  state_->image.FillBox(left, top, width, height);
}

void ClientCanvas::FillClient() {
  state_->image.FillClient();
}

void ClientCanvas::SetTextColor(TextColor color) {
  state_->image.SetTextColor(color);
}

void ClientCanvas::DrawText(int x, int y, const std::u16string& text) {
  state_->image.DrawText(x, y, text);
}

void ClientCanvas::SetBorderLines(QLine line1, QLine line2) {
  State& s = *state_;
  if (s.lines) {
    if (s.lines->first == line1 && s.lines->second == line2) return;
    s.Changed(LineRect(s.lines->first));
    s.Changed(LineRect(s.lines->second));
  }
  s.lines.emplace(line1, line2);
  s.Changed(LineRect(line1));
  s.Changed(LineRect(line2));
}

void ClientCanvas::SetBorderLines(const BorderLines& lines) {
  const auto line = [](const Segment& s) { return QLine(s.x1, s.y1, s.x2, s.y2); };
  SetBorderLines(line(lines.line1), line(lines.line2));
}

void ClientCanvas::SetCursorBlockSize(int width, int height) {
  State& s = *state_;
  const QRect old = s.cursor;
  s.cursor.setSize(QSize(std::max(width, 0), std::max(height, 0)));
  if (s.cursorVisible && old != s.cursor) {
    s.Changed(old);
    s.Changed(s.cursor);
  }
}

void ClientCanvas::MoveCursorBlock(int left, int top) {
  State& s = *state_;
  const QRect old = s.cursor;
  s.cursor.moveTo(left, top);
  if (s.cursorVisible && old != s.cursor) {
    s.Changed(old);
    s.Changed(s.cursor);
  }
}

void ClientCanvas::SetCursorBlockVisible(bool visible) {
  State& s = *state_;
  if (s.cursorVisible == visible) return;
  s.cursorVisible = visible;
  s.Changed(s.cursor);
}

bool ClientCanvas::CursorBlockVisible() const {
  return state_->cursorVisible;
}
QRect ClientCanvas::CursorBlockRect() const {
  return state_->cursor;
}

void ClientCanvas::SetSelectionBlocks(std::span<const PixelRect> blocks) {
  State& s = *state_;
  std::vector<QRect> selection;
  selection.reserve(blocks.size());
  for (const PixelRect& b : blocks)
    selection.emplace_back(b.left, b.top, b.width, b.height);
  if (selection == s.selection) return;
  // Only what changed is repainted: the old blocks and the new.
  for (const QRect& r : s.selection)
    s.Changed(r);
  s.selection = std::move(selection);
  for (const QRect& r : s.selection)
    s.Changed(r);
}

const std::vector<QRect>& ClientCanvas::SelectionBlocks() const {
  return state_->selection;
}

void ClientCanvas::SetChangeListener(std::function<void(const QRect&)> listener) {
  if (!listener) {
    state_->image.SetChangeListener(nullptr);
    return;
  }
  state_->image.SetChangeListener(
      [listener = std::move(listener)](const PixelRect& r) { listener(ToQRect(r)); });
}

void ClientCanvas::SetMoveListener(std::function<void(const QRect&, int)> listener) {
  if (!listener) {
    state_->image.SetMoveListener(nullptr);
    return;
  }
  state_->image.SetMoveListener([listener = std::move(listener)](const PixelRect& r, int shift) {
    listener(ToQRect(r), shift);
  });
}

QImage ClientCanvas::Image() const {
  const GreyImage& pixels = state_->image.UnwoundPixels();
  if (pixels.Null()) return QImage();
  QImage copy = QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.Stride(),
                       QImage::Format_Grayscale8)
                    .copy();
  copy.setDevicePixelRatio(state_->Scale());
  return copy;
}

const ClientImage& ClientCanvas::Cells() const {
  return state_->image;
}

void ClientCanvas::Paint(QPainter& painter, const QRect& clip) const {
  const State& s = *state_;
  const QPaintDevice* device = painter.device();
  const qreal ratio = device ? device->devicePixelRatio() : 1.0;
  painter.save();
  // Undoes the painter's own scaling, so that each device pixel is painted one for one and a
  // fractional ratio stretches nothing.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  s.PaintDevice(painter, ToQRect(s.image.DeviceCover(ToPixelRect(clip))));
  painter.restore();
}

QImage ClientCanvas::Picture() const {
  const State& s = *state_;
  const QRect client = s.Device(s.ClientRect());
  QImage picture(client.size(), QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  {
    QPainter painter(&picture);
    s.PaintDevice(painter, client);
  }
  picture.setDevicePixelRatio(s.Scale());
  return picture;
}

}  // namespace kalvoro
