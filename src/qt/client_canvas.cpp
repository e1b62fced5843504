/*
 * Keeps the picture of the calculator's client area and paints it with a QPainter. Drawing calls
 * go to a ClientImage, which holds the pixels, while border lines, the cursor block and selection
 * blocks go to the overlays and are composed over those pixels at painting time. Paint and Picture
 * both end in State::PaintDevice, which paints the image, then black where it does not reach, then
 * the overlays. The image's rows form a ring, so code that reads its pixels directly has to allow
 * for where the ring starts.
 */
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

QRect ToQRect(const PixelRect& r) {
  return QRect(r.left, r.top, r.width, r.height);
}

PixelRect ToPixelRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

// Keeps the glyph rasterizer's ratio between 1 and 3: 0.5 gives 1 and 4 gives 3. A NaN fails the
// comparison and gives 1 as well. The image is still given the ratio as it came.
qreal UsableRatio(qreal ratio) {
  return ratio >= 1.0 ? std::min(ratio, 3.0) : 1.0;
}

}  // namespace

struct ClientCanvas::State {
  explicit State(qreal ratio)
      : rasterizer(UsableRatio(ratio)), image(rasterizer, ratio), overlays(image) {}

  qreal Scale() const { return image.Scale(); }
  QRect Device(const QRect& r) const { return ToQRect(image.DeviceRect(ToPixelRect(r))); }
  QRect ClientRect() const { return QRect(0, 0, image.Width(), image.Height()); }

  // The image's pixels as a QImage over them, no copy: valid until the next drawing.
  QImage View() const {
    // The rows are in ring order, so the view's row 0 need not be the top of the picture.
    const GreyImage& pixels = image.Pixels();
    if (pixels.Null()) return QImage();
    return QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.Stride(),
                  QImage::Format_Grayscale8);
  }
  // A device rectangle as the overlays compose it, to be painted where it lies.
  QImage Composed(const QRect& area) const {
    QImage composed(area.size(), QImage::Format_Grayscale8);
    // An empty area makes a null image, which has no bits to compose into.
    if (!composed.isNull()) {
      overlays.Compose(ToPixelRect(area), composed.bits(), composed.bytesPerLine());
    }
    return composed;
  }

  void PaintDevice(QPainter& painter, const QRect& area) const;
  void PaintOverlays(QPainter& painter, const QRect& area) const;

  // The order of these members matters: they are initialised as declared, the image is built from
  // the rasterizer and the overlays from the image.
  FontGlyphRasterizer rasterizer;
  ClientImage image;
  Overlays overlays;
  std::vector<QRect> selection;  // the overlays' blocks, as the window's repaints take them
};

// Painting is in device pixels: the painter maps them one for one. The image is painted from
// its own pixels; where an overlay lies, the picture the overlays compose is painted over it.
void ClientCanvas::State::PaintDevice(QPainter& painter, const QRect& area) const {
  const QImage view = View();
  const QRect client = Device(ClientRect());
  // What can be copied lies in the area, in the client and in the pixels held; the rest of the
  // area is left to the black fill below.
  const QRect shown = area & client & view.rect();
  if (!shown.isEmpty()) {
    // In two parts where the ring of lines wraps inside the area.
    const int imageHeight = view.height();
    // With 100 rows, a ring top of 30 and rows 60 to 89 shown, bufferTop is 90 and first is 10:
    // rows 60 to 69 come from buffer rows 90 to 99, and rows 70 to 89 from buffer rows 0 to 19.
    const int bufferTop = (image.RingTop() + shown.top()) % imageHeight;
    const int first = std::min(shown.height(), imageHeight - bufferTop);
    const QRect upper(shown.left(), shown.top(), shown.width(), first);
    painter.drawImage(QRectF(upper), view, QRectF(upper.translated(0, bufferTop - shown.top())));
    if (first < shown.height()) {
      // The second part starts where the ring wraps, so its source begins at buffer row 0.
      const QRect lower(shown.left(), shown.top() + first, shown.width(), shown.height() - first);
      painter.drawImage(QRectF(lower), view, QRectF(lower.translated(0, -lower.top())));
    }
  }
  // The margin beyond the cells, and a window briefly larger than its client, are black.
  for (const QRect& r : QRegion(area).subtracted(QRegion(shown)))
    painter.fillRect(r, Qt::black);
  // Last, or the image and the black fill would cover the overlays.
  PaintOverlays(painter, area);
}

// Paints just the parts of the overlays that lie in the area, in device pixels.
void ClientCanvas::State::PaintOverlays(QPainter& painter, const QRect& area) const {
  if (const std::optional<BorderLines>& lines = overlays.Lines()) {
    for (const Segment& line : {lines->line1, lines->line2}) {
      const QRect r = ToQRect(image.DeviceRect(Overlays::LineRect(line))) & area;
      if (r.isEmpty()) continue;
      // A horizontal or vertical line fills its whole rectangle, so a plain fill will do. A
      // slanted one leaves part of its rectangle to the cells beneath, and that takes the composed
      // picture.
      if (line.x1 == line.x2 || line.y1 == line.y2) {
        painter.fillRect(r, ClientCanvas::BorderLineColor());
      } else {
        painter.drawImage(QRectF(r), Composed(r));
      }
    }
  }
  // These areas are in device pixels already, unlike the lines, and are not converted again. They
  // come after the lines, so where the two meet the composed picture is what stays.
  for (const PixelRect& inverted : overlays.InvertedAreas()) {
    const QRect r = ToQRect(inverted) & area;
    if (!r.isEmpty()) painter.drawImage(QRectF(r), Composed(r));
  }
}

// The overlays' own grey, with which PaintOverlays fills straight lines.
QColor ClientCanvas::BorderLineColor() {
  return QColor(Overlays::kLineGrey, Overlays::kLineGrey, Overlays::kLineGrey);
}

ClientCanvas::ClientCanvas(qreal devicePixelRatio)
    : state_(std::make_unique<State>(devicePixelRatio)) {}

// Defined here because the unique_ptr needs the complete State to delete it.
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

// Both end points keep their order, and the other overload's setter takes the result.
void ClientCanvas::SetBorderLines(QLine line1, QLine line2) {
  const auto segment = [](const QLine& l) { return Segment{l.x1(), l.y1(), l.x2(), l.y2()}; };
  state_->overlays.SetBorderLines({segment(line1), segment(line2)});
}

void ClientCanvas::SetBorderLines(const BorderLines& lines) {
  state_->overlays.SetBorderLines(lines);
}

void ClientCanvas::SetCursorBlockSize(int width, int height) {
  state_->overlays.SetCursorBlockSize(width, height);
}

void ClientCanvas::MoveCursorBlock(int left, int top) {
  state_->overlays.MoveCursorBlock(left, top);
}

void ClientCanvas::SetCursorBlockVisible(bool visible) {
  state_->overlays.SetCursorBlockVisible(visible);
}

bool ClientCanvas::CursorBlockVisible() const {
  return state_->overlays.CursorBlockVisible();
}
QRect ClientCanvas::CursorBlockRect() const {
  return ToQRect(state_->overlays.CursorBlock());
}

// The copy is made from the blocks the overlays report, not from the argument, so that
// SelectionBlocks() agrees with what is painted.
void ClientCanvas::SetSelectionBlocks(std::span<const PixelRect> blocks) {
  State& s = *state_;
  s.overlays.SetSelectionBlocks(blocks);
  s.selection.clear();
  for (const PixelRect& b : s.overlays.SelectionBlocks())
    s.selection.push_back(ToQRect(b));
}

// The reference is to the held list, which the next SetSelectionBlocks rewrites.
const std::vector<QRect>& ClientCanvas::SelectionBlocks() const {
  return state_->selection;
}

void ClientCanvas::SetChangeListener(std::function<void(const QRect&)> listener) {
  // An empty listener wrapped in the lambda below would look like a set one and throw when called,
  // so null is passed on instead.
  if (!listener) {
    state_->image.SetChangeListener(nullptr);
    return;
  }
  state_->image.SetChangeListener(
      [listener = std::move(listener)](const PixelRect& r) { listener(ToQRect(r)); });
}

// An empty listener is passed on as null here too; the shift goes through unchanged.
void ClientCanvas::SetMoveListener(std::function<void(const QRect&, int)> listener) {
  if (!listener) {
    state_->image.SetMoveListener(nullptr);
    return;
  }
  state_->image.SetMoveListener([listener = std::move(listener)](const PixelRect& r, int shift) {
    listener(ToQRect(r), shift);
  });
}

// The image without the overlays. It asks for the unwound pixels because a plain QImage cannot
// carry the ring's start along.
QImage ClientCanvas::Image() const {
  const GreyImage& pixels = state_->image.UnwoundPixels();
  if (pixels.Null()) return QImage();
  // The inner QImage merely refers to the canvas's pixels; copy() gives the caller its own, which
  // later drawing does not touch.
  QImage copy = QImage(pixels.Bits(), pixels.Width(), pixels.Height(), pixels.Stride(),
                       QImage::Format_Grayscale8)
                    .copy();
  copy.setDevicePixelRatio(state_->Scale());
  return copy;
}

const ClientImage& ClientCanvas::Cells() const {
  return state_->image;
}

// Takes the clip in client units and widens it to the device pixels that cover it. The caller's
// painter gets its state back at the end.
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

// What Paint shows of the whole client, overlays included, as an image of its own.
QImage ClientCanvas::Picture() const {
  const State& s = *state_;
  const QRect client = s.Device(s.ClientRect());
  QImage picture(client.size(), QImage::Format_RGB32);
  // An empty client gives a null image, on which no painter can begin.
  if (picture.isNull()) return picture;
  {
    // The inner block ends the painter before the picture is changed and returned.
    QPainter painter(&picture);
    s.PaintDevice(painter, client);
  }
  // Set after painting: earlier, the painter would scale by it, and PaintDevice counts in device
  // pixels.
  picture.setDevicePixelRatio(s.Scale());
  return picture;
}

}  // namespace kalvoro
