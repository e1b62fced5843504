#include "qt/client_canvas.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "qt/glyph_cache.h"
#include "screen/board_grid.h"

namespace kalvoro {
namespace {

constexpr std::uint32_t kBlack = 0xff000000u;

// Rows of `Width` pixels. With the width known the compiler moves a row in a few vector
// operations; a cell is 8 pixels wide, 16 at twice the pixels.
template <int Width>
void FillRows(uchar* row, qsizetype stride, int rows) {
  for (int r = 0; r < rows; ++r, row += stride) {
    auto* dst = reinterpret_cast<std::uint32_t*>(row);
    for (int i = 0; i < Width; ++i)
      dst[i] = kBlack;
  }
}

template <int Width>
void CopyRows(uchar* row, qsizetype stride, const std::uint32_t* src, int rows) {
  for (int r = 0; r < rows; ++r, row += stride, src += Width) {
    std::memcpy(row, src, Width * sizeof(std::uint32_t));
  }
}

template <int Width>
void InkRows(uchar* row, qsizetype stride, const std::uint32_t* src, int rows) {
  for (int r = 0; r < rows; ++r, row += stride, src += Width) {
    auto* dst = reinterpret_cast<std::uint32_t*>(row);
    for (int i = 0; i < Width; ++i)
      dst[i] = CopyInk(dst[i], src[i]);
  }
}

// The pixels a 1-pixel line covers, both end points included.
QRect LineRect(const QLine& line) {
  return QRect(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())),
               QPoint(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2())));
}

void PaintLine(QPainter& painter, const QLine& line, const QRect& clip) {
  if (line.x1() == line.x2() || line.y1() == line.y2()) {
    const QRect r = LineRect(line) & clip;
    if (!r.isEmpty()) painter.fillRect(r, ClientCanvas::BorderLineColor());
    return;
  }
  painter.save();
  painter.setClipRect(clip);
  painter.setPen(QPen(ClientCanvas::BorderLineColor(), 1));
  painter.drawLine(line);
  painter.restore();
}

}  // namespace

// Drawing a cell is a black box and then one glyph inside it. The box is held back until the
// next operation: if that is a glyph that fits the box, box and glyph go into the image in one
// copy of a pre-drawn tile; anything else writes the box first. Everything that reads the image
// writes a held box first too, so the image is never seen without it.
struct ClientCanvas::State {
  State(int scale, qreal logicalDpi) : scale(scale), glyphs(logicalDpi, scale) {}

  // A client rectangle in image pixels.
  QRect Device(const QRect& r) const {
    return QRect(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
  }
  QRect ClientRect() const { return QRect(0, 0, width, height); }

  void Changed(const QRect& r) const {
    const QRect visible = r & ClientRect();
    if (listener && !visible.isEmpty()) listener(visible);
  }
  // The same for client pixels x0 <= x < x1, y0 <= y < y1 already inside the client; in plain
  // integers, as it runs for every cell drawn.
  void ChangedInside(int x0, int y0, int x1, int y1) const {
    if (listener) listener(QRect(x0, y0, x1 - x0, y1 - y0));
  }

  uchar* Pixel(int deviceX, int deviceY) {
    return image.bits() + static_cast<qsizetype>(deviceY) * stride +
           static_cast<qsizetype>(deviceX) * 4;
  }

  void WriteHeldBox();
  bool DrawOnHeldBox(int x, int y, char16_t unit);
  void DrawGlyphs(int x, int y, const std::u16string& text);
  void PaintOverlays(QPainter& painter, const QRect& clip);
  // The image and the lines under a client rectangle, in image pixels.
  QImage Under(const QRect& rect) const;
  void PaintSelection(QPainter& painter, const QRect& clip) const;

  const int scale;
  GlyphCache glyphs;
  QImage image;
  int width = 0;
  int height = 0;
  // The image's size and row length, at hand for the per-cell paths.
  int imageWidth = 0;
  int imageHeight = 0;
  qsizetype stride = 0;
  // A black box, in image pixels inside the image, not yet written; empty when none.
  int heldX = 0, heldY = 0, heldWidth = 0, heldHeight = 0;
  TextColor textColor = TextColor::Black;
  CellGeometry cell;
  // The lines exist once they have been placed.
  std::optional<std::pair<QLine, QLine>> lines;
  QRect cursor{0, 0, 0, 0};
  bool cursorVisible = true;
  std::vector<QRect> selection;
  std::function<void(const QRect&)> listener;
};

void ClientCanvas::State::WriteHeldBox() {
  if (heldWidth == 0) return;
  uchar* row = Pixel(heldX, heldY);
  switch (heldWidth) {
    case 8:
      FillRows<8>(row, stride, heldHeight);
      break;
    case 16:
      FillRows<16>(row, stride, heldHeight);
      break;
    default:
      for (int r = 0; r < heldHeight; ++r, row += stride) {
        auto* dst = reinterpret_cast<std::uint32_t*>(row);
        std::fill_n(dst, heldWidth, kBlack);
      }
  }
  heldWidth = heldHeight = 0;
}

bool ClientCanvas::State::DrawOnHeldBox(int x, int y, char16_t unit) {
  const Glyph& glyph = glyphs.Get(unit, textColor);
  if (glyph.Empty()) {
    WriteHeldBox();  // a blank: the box is all there is
    return true;
  }
  // Where the ink box falls inside the held box; a glyph that overflows it is drawn apart.
  const int inkX = x * scale + glyph.left - heldX;
  const int inkY = y * scale + glyph.top - heldY;
  if (inkX < 0 || inkY < 0 || inkX + glyph.width > heldWidth || inkY + glyph.height > heldHeight) {
    return false;
  }
  const std::uint32_t* tile = glyph.OnBlackBox(heldWidth, heldHeight, inkX, inkY);
  uchar* row = Pixel(heldX, heldY);
  switch (heldWidth) {
    case 8:
      CopyRows<8>(row, stride, tile, heldHeight);
      break;
    case 16:
      CopyRows<16>(row, stride, tile, heldHeight);
      break;
    default:
      for (int r = 0; r < heldHeight; ++r, row += stride, tile += heldWidth) {
        std::memcpy(row, tile, static_cast<std::size_t>(heldWidth) * sizeof(std::uint32_t));
      }
  }
  // The ink lies inside the box, whose change is already reported.
  heldWidth = heldHeight = 0;
  return true;
}

void ClientCanvas::State::DrawGlyphs(int x, int y, const std::u16string& text) {
  // The ink drawn, in image pixels: x0, y0 inclusive, x1, y1 exclusive.
  int inkX0 = imageWidth, inkY0 = imageHeight, inkX1 = 0, inkY1 = 0;
  long long pen = static_cast<long long>(x) * scale * 64;
  const int top = y * scale;
  for (const char16_t unit : text) {
    const Glyph& glyph = glyphs.Get(unit, textColor);
    const int penX = static_cast<int>((pen + 32) >> 6);
    pen += glyph.advance;
    if (glyph.Empty()) continue;  // a blank has no ink

    const int gx = penX + glyph.left;
    const int gy = top + glyph.top;
    const int x0 = std::max(gx, 0);
    const int x1 = std::min(gx + glyph.width, imageWidth);
    const int y0 = std::max(gy, 0);
    const int y1 = std::min(gy + glyph.height, imageHeight);
    if (x0 >= x1 || y0 >= y1) continue;

    uchar* row = Pixel(x0, y0);
    const int rows = y1 - y0;
    const std::uint32_t* src =
        glyph.pixels.data() + static_cast<std::size_t>(y0 - gy) * glyph.stride + (x0 - gx);
    const bool whole = x0 == gx && gx + glyph.stride <= imageWidth;
    if (glyph.solid && whole && glyph.stride == 8) {
      InkRows<8>(row, stride, src, rows);
    } else if (glyph.solid && whole && glyph.stride == 16) {
      InkRows<16>(row, stride, src, rows);
    } else {
      const int n = x1 - x0;
      for (int r = 0; r < rows; ++r, row += stride, src += glyph.stride) {
        auto* dst = reinterpret_cast<std::uint32_t*>(row);
        if (glyph.solid) {
          for (int i = 0; i < n; ++i)
            dst[i] = CopyInk(dst[i], src[i]);
        } else {
          for (int i = 0; i < n; ++i)
            dst[i] = BlendOver(dst[i], src[i]);
        }
      }
    }
    inkX0 = std::min(inkX0, x0);
    inkY0 = std::min(inkY0, y0);
    inkX1 = std::max(inkX1, x1);
    inkY1 = std::max(inkY1, y1);
  }
  if (inkX0 >= inkX1 || inkY0 >= inkY1) return;
  // Back to client pixels, rounded outwards.
  if (scale == 1) {
    ChangedInside(inkX0, inkY0, inkX1, inkY1);
  } else {
    ChangedInside(inkX0 / scale, inkY0 / scale, (inkX1 + scale - 1) / scale,
                  (inkY1 + scale - 1) / scale);
  }
}

void ClientCanvas::State::PaintOverlays(QPainter& painter, const QRect& clip) {
  if (lines) {
    PaintLine(painter, lines->first, clip);
    PaintLine(painter, lines->second, clip);
  }
  PaintSelection(painter, clip);
  const QRect block = cursor & clip & ClientRect();
  if (!cursorVisible || block.isEmpty()) return;
  // The block inverts what lies under it, lines and selection included; the image itself is
  // left alone.
  QImage under = Under(block);
  for (const QRect& selected : selection) {
    const QRect both = selected & block;
    if (both.isEmpty()) continue;
    const QRect inside = Device(both.translated(-block.topLeft()));
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      auto* pixel = reinterpret_cast<std::uint32_t*>(under.scanLine(y)) + inside.left();
      for (int x = 0; x < inside.width(); ++x)
        pixel[x] ^= 0x00ffffffu;
    }
  }
  under.invertPixels();
  painter.drawImage(block.topLeft(), under);
}

QImage ClientCanvas::State::Under(const QRect& rect) const {
  QImage under = image.copy(Device(rect));
  under.setDevicePixelRatio(scale);
  if (lines) {
    QPainter linePainter(&under);
    linePainter.translate(-rect.topLeft());
    PaintLine(linePainter, lines->first, rect);
    PaintLine(linePainter, lines->second, rect);
  }
  return under;
}

void ClientCanvas::State::PaintSelection(QPainter& painter, const QRect& clip) const {
  for (const QRect& selected : selection) {
    const QRect part = selected & clip & ClientRect();
    if (part.isEmpty()) continue;
    QImage under = Under(part);
    under.invertPixels();
    painter.drawImage(part.topLeft(), under);
  }
}

QColor ClientCanvas::BorderLineColor() {
  return QColor(192, 192, 192);
}

ClientCanvas::ClientCanvas(qreal devicePixelRatio, qreal logicalDpi)
    : state_(std::make_unique<State>(std::max(1, static_cast<int>(std::lround(devicePixelRatio))),
                                     logicalDpi)) {}

ClientCanvas::~ClientCanvas() = default;

void ClientCanvas::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  State& s = *state_;
  if (width == s.width && height == s.height) return;
  s.WriteHeldBox();
  QImage resized(width * s.scale, height * s.scale, QImage::Format_RGB32);
  if (!resized.isNull()) {
    resized.fill(kBlack);
    resized.setDevicePixelRatio(s.scale);
    const int keepWidth = std::min(resized.width(), s.image.width());
    const int keepHeight = std::min(resized.height(), s.image.height());
    for (int y = 0; y < keepHeight; ++y) {
      std::memcpy(resized.scanLine(y), s.image.constScanLine(y),
                  static_cast<std::size_t>(keepWidth) * sizeof(std::uint32_t));
    }
  }
  s.image = std::move(resized);
  s.width = width;
  s.height = height;
  s.imageWidth = s.image.width();
  s.imageHeight = s.image.height();
  s.stride = s.image.bytesPerLine();
  s.Changed(s.ClientRect());
}

int ClientCanvas::Width() const {
  return state_->width;
}
int ClientCanvas::Height() const {
  return state_->height;
}

void ClientCanvas::SetCellGeometry(const CellGeometry& geometry) {
  state_->cell = geometry;
}

void ClientCanvas::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  const CellGeometry& cell = state_->cell;
  const int y = first.row * cell.height;
  int x = first.column * cell.width;
  SetTextColor(TextColor::White);
  for (const std::int16_t code : codes) {
    FillBox(x, y, cell.width, cell.height);
    // The marker shows as a blank: neither has a pixel of ink, and the box stays black.
    const char16_t unit = code == kLineEndMarker ? u' ' : static_cast<char16_t>(code);
    DrawText(x + cell.textOffsetX, y + cell.textOffsetY, std::u16string(1, unit));
    x += cell.width;
  }
}

void ClientCanvas::MoveRowsUp(GridSize grid, int rows) {
  State& s = *state_;
  const int shift = rows * s.cell.height;
  const int width = std::min(grid.columns * s.cell.width, s.width);
  const int bottom = std::min(grid.rows * s.cell.height, s.height);
  if (shift <= 0 || width <= 0 || shift >= bottom) return;
  s.WriteHeldBox();
  const auto bytes = static_cast<std::size_t>(width) * s.scale * sizeof(std::uint32_t);
  for (int y = shift * s.scale; y < bottom * s.scale; ++y)
    std::memcpy(s.Pixel(0, y - shift * s.scale), s.Pixel(0, y), bytes);
  s.ChangedInside(0, 0, width, bottom - shift);
}

void ClientCanvas::FillBox(int left, int top, int width, int height) {
  State& s = *state_;
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + std::max(width, 0), s.width);
  const int y1 = std::min(top + std::max(height, 0), s.height);
  if (x0 >= x1 || y0 >= y1) return;
  s.WriteHeldBox();
  s.heldX = x0 * s.scale;
  s.heldY = y0 * s.scale;
  s.heldWidth = (x1 - x0) * s.scale;
  s.heldHeight = (y1 - y0) * s.scale;
  s.ChangedInside(x0, y0, x1, y1);
}

void ClientCanvas::FillClient() {
  State& s = *state_;
  s.heldWidth = s.heldHeight = 0;  // filled over anyway
  if (s.image.isNull()) return;
  s.image.fill(kBlack);
  s.Changed(s.ClientRect());
}

void ClientCanvas::SetTextColor(TextColor color) {
  state_->textColor = color;
}

void ClientCanvas::DrawText(int x, int y, const std::u16string& text) {
  State& s = *state_;
  if (s.heldWidth != 0) {
    if (text.size() == 1 && s.DrawOnHeldBox(x, y, text[0])) return;
    s.WriteHeldBox();
  }
  if (s.imageWidth == 0 || s.imageHeight == 0 || text.empty()) return;
  s.DrawGlyphs(x, y, text);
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
  state_->listener = std::move(listener);
}

// Reading the image writes a held box first; the image then is what was drawn, so these stay
// const to their callers.
const QImage& ClientCanvas::Image() const {
  state_->WriteHeldBox();
  return state_->image;
}

void ClientCanvas::Paint(QPainter& painter, const QRect& clip) const {
  State& s = *state_;
  s.WriteHeldBox();
  const QRect inside = clip & s.ClientRect();
  if (!inside.isEmpty()) painter.drawImage(inside, s.image, s.Device(inside));
  // A window briefly larger than its image shows black there, as the client background is.
  for (const QRect& r : QRegion(clip).subtracted(QRegion(s.ClientRect()))) {
    painter.fillRect(r, Qt::black);
  }
  s.PaintOverlays(painter, clip);
}

QImage ClientCanvas::Picture() const {
  State& s = *state_;
  s.WriteHeldBox();
  QImage picture = s.image.copy();
  if (picture.isNull()) return picture;
  picture.setDevicePixelRatio(s.scale);
  QPainter painter(&picture);
  s.PaintOverlays(painter, s.ClientRect());
  return picture;
}

}  // namespace kalvoro
