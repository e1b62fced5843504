#include "qt/client_canvas.h"

#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "qt/glyph_cache.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"

namespace kalvoro {
namespace {

constexpr std::uint32_t kBlack = 0xff000000u;
// No code: a cell whose pixels are not known to be one code's drawing alone.
constexpr std::int32_t kNotDrawn = 0x10000;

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

// Whether each code of a run is what the record holds for its cell; in one pass without a
// branch, so that a redraw of a row that did not change is a few vector operations.
bool AllDrawn(const std::int32_t* drawn, std::span<const std::int16_t> codes) {
  std::int32_t differ = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // The marker shows as a blank, as DrawCells records it.
    const std::int32_t unit =
        codes[i] == kLineEndMarker ? std::int32_t{u' '} : static_cast<std::uint16_t>(codes[i]);
    differ |= unit ^ drawn[i];
  }
  return differ == 0;
}

// The pixels a 1-pixel line covers, both end points included.
QRect LineRect(const QLine& line) {
  return QRect(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())),
               QPoint(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2())));
}

qreal UsableRatio(qreal ratio) {
  return ratio >= 1.0 ? std::min(ratio, 3.0) : 1.0;
}

}  // namespace

// Drawing a cell is a black box and then one glyph inside it. The box is held back until the
// next operation: if that is a glyph that fits the box, box and glyph go into the image in one
// copy of a pre-drawn tile; anything else writes the box first. Everything that reads the image
// writes a held box first too, so the image is never seen without it.
struct ClientCanvas::State {
  explicit State(qreal ratio)
      : scale(UsableRatio(ratio)),
        wholeScale(scale == std::floor(scale) ? static_cast<int>(scale) : 0),
        glyphs(scale) {}

  // A client coordinate in device pixels; every edge maps the same way, so what one box ends
  // the next begins.
  int Device(int v) const {
    return wholeScale != 0 ? v * wholeScale : static_cast<int>(std::lround(v * scale));
  }
  QRect Device(const QRect& r) const {
    const int x0 = Device(r.x());
    const int y0 = Device(r.y());
    return QRect(x0, y0, Device(r.x() + r.width()) - x0, Device(r.y() + r.height()) - y0);
  }
  // The device pixels that touch a client rectangle, for painting all a repaint may ask for.
  QRect DeviceCover(const QRect& r) const {
    const auto lo = [this](int v) { return static_cast<int>(std::floor(v * scale)); };
    const auto hi = [this](int v) { return static_cast<int>(std::ceil(v * scale)); };
    return QRect(QPoint(lo(r.left()), lo(r.top())),
                 QPoint(hi(r.x() + r.width()) - 1, hi(r.y() + r.height()) - 1));
  }
  QRect ClientRect() const { return QRect(0, 0, width, height); }

  void Changed(const QRect& r) const {
    const QRect visible = r & ClientRect();
    if (listener && !visible.isEmpty()) listener(visible);
  }
  // The same for client pixels x0 <= x < x1, y0 <= y < y1 already inside the image; in plain
  // integers, as it runs for every cell drawn.
  void ChangedInside(int x0, int y0, int x1, int y1) const {
    if (!listener) return;
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 < x1 && y0 < y1) listener(QRect(x0, y0, x1 - x0, y1 - y0));
  }

  uchar* Pixel(int deviceX, int deviceY) {
    return image.bits() + static_cast<qsizetype>(top + deviceY) * stride +
           static_cast<qsizetype>(deviceX) * 4;
  }
  QRect ImageRect() const { return QRect(0, 0, imageWidth, imageHeight); }

  void FitImage();
  void ForgetDrawn();
  void ForgetDevice(int x0, int y0, int x1, int y1);
  void MoveDrawnUp(int columns, int bottomRows, int rows);
  bool ShiftView(int lines);
  bool HoldBox(int left, int top, int width, int height);
  void WriteHeldBox();
  bool DrawOnHeldBox(int x, int y, char16_t unit);
  void DrawGlyphs(int x, int y, const std::u16string& text);
  void PaintLine(QPainter& painter, const QLine& line, const QRect& area) const;
  void PaintDevice(QPainter& painter, const QRect& area);
  void PaintOverlays(QPainter& painter, const QRect& area);
  // The image and the lines under a rectangle of device pixels; past the image's edge, black.
  QImage Under(const QRect& area) const;
  void PaintSelection(QPainter& painter, const QRect& area) const;

  const qreal scale;
  const int wholeScale;  // the scale when it is whole, else 0
  GlyphCache glyphs;
  // The image is `imageHeight` lines of this one from line `top` on. A scroll moves `top` down
  // instead of every pixel; the lines below the image are room for that, made at the first
  // scroll, and the image is moved back to line 0 when they run out.
  QImage image;
  int top = 0;
  int width = 0;
  int height = 0;
  // The part of the client the image covers, in client pixels from the top-left.
  int gridWidth = 0;
  int gridHeight = 0;
  // The image's size and row length, at hand for the per-cell paths.
  int imageWidth = 0;
  int imageHeight = 0;
  qsizetype stride = 0;
  // A black box, in image pixels inside the image, not yet written; empty when none.
  int heldX = 0, heldY = 0, heldWidth = 0, heldHeight = 0;
  TextColor textColor = TextColor::Black;
  CellGeometry cell;
  // The unit each cell the image wholly holds was last drawn with, row by row, or kNotDrawn
  // where its pixels may be anything else: not drawn since the image was new or cleared, a
  // glyph larger than its cell, or ink of a neighbour's glyph over it. A cell drawn again with
  // its code would come out the same, so DrawCells skips it.
  std::vector<std::int32_t> drawn;
  int drawnColumns = 0;
  int drawnRows = 0;
  // Whether every row of cells is the same in device pixels, shifted down by a whole number of
  // lines, so that moving a row's pixels to another row is drawing it there.
  bool uniformRows = false;
  bool drawEveryCell = false;
  // Bumped by whatever makes the drawing of any cell unknown: see DrawingEpoch.
  std::uint64_t epoch = 0;
  // The lines exist once they have been placed.
  std::optional<std::pair<QLine, QLine>> lines;
  QRect cursor{0, 0, 0, 0};
  bool cursorVisible = true;
  std::vector<QRect> selection;
  std::function<void(const QRect&)> listener;
};

// The image covers the cells the calculator's grid can hold at this client size, never the
// margin beyond them: old cells there would show as fragments after a shrink, and a large
// window would hold far more image than its grid of at most 32,767 cells.
void ClientCanvas::State::FitImage() {
  int coverWidth = width;
  int coverHeight = height;
  if (width > 0 && height > 0 && cell.width > 0 && cell.height > 0) {
    const GridCounts counts = CountCells(width, height, cell.width, cell.height);
    coverWidth = counts.columns * cell.width;
    coverHeight = std::max(counts.rows, 1) * cell.height;
  }
  if (coverWidth == gridWidth && coverHeight == gridHeight) return;
  WriteHeldBox();
  QImage resized(Device(coverWidth), Device(coverHeight), QImage::Format_RGB32);
  if (!resized.isNull()) {
    resized.fill(kBlack);
    resized.setDevicePixelRatio(scale);
    const int keepWidth = std::min(resized.width(), imageWidth);
    const int keepHeight = std::min(resized.height(), imageHeight);
    for (int y = 0; y < keepHeight; ++y) {
      std::memcpy(resized.scanLine(y), image.constScanLine(top + y),
                  static_cast<std::size_t>(keepWidth) * sizeof(std::uint32_t));
    }
  }
  image = std::move(resized);
  top = 0;
  gridWidth = coverWidth;
  gridHeight = coverHeight;
  imageWidth = image.width();
  imageHeight = image.height();
  stride = image.bytesPerLine();
  ForgetDrawn();
}

// What makes every cell's drawing unknown, all of it here: a new image (a client size that
// changes the cells it covers), new cell geometry, and a clear (after which every cell is
// known to be blank). The scale and the font stay for the canvas's life. Drawing other than
// DrawCells forgets only the cells it touches.
void ClientCanvas::State::ForgetDrawn() {
  ++epoch;
  const bool cells = cell.width > 0 && cell.height > 0;
  drawnColumns = cells ? gridWidth / cell.width : 0;
  drawnRows = cells ? gridHeight / cell.height : 0;
  drawn.assign(static_cast<std::size_t>(drawnColumns) * drawnRows, kNotDrawn);
  uniformRows = cells;
  const int rowLines = cells ? Device(cell.height) : 0;
  const int textLines = Device(cell.textOffsetY);
  for (int r = 0; r <= drawnRows && uniformRows; ++r) {
    const int y = r * cell.height;
    uniformRows =
        Device(y) == r * rowLines && Device(y + cell.textOffsetY) == r * rowLines + textLines;
  }
}

// Device pixels x0 <= x < x1, y0 <= y < y1 were drawn over: the cells they touch, taken a client
// pixel wider on every side for the rounding, are no longer their code's drawing.
void ClientCanvas::State::ForgetDevice(int x0, int y0, int x1, int y1) {
  ++epoch;
  if (drawn.empty() || x0 >= x1 || y0 >= y1) return;
  const auto lo = [this](int v, int size) {
    return std::max(static_cast<int>(std::floor(v / scale)) - 1, 0) / size;
  };
  const auto hi = [this](int v, int size) {
    return (static_cast<int>(std::ceil(v / scale)) + 1) / size;
  };
  const int c1 = std::min(hi(x1, cell.width), drawnColumns - 1);
  const int r1 = std::min(hi(y1, cell.height), drawnRows - 1);
  for (int r = lo(y0, cell.height); r <= r1; ++r) {
    std::int32_t* row = drawn.data() + static_cast<std::size_t>(r) * drawnColumns;
    for (int c = lo(x0, cell.width); c <= c1; ++c)
      row[c] = kNotDrawn;
  }
}

// The cache follows MoveRowsUp: rows that moved whole are what they were a row lower, rows
// whose lines did not all move are unknown, and the rows left below keep what they showed.
void ClientCanvas::State::MoveDrawnUp(int columns, int bottomRows, int rows) {
  columns = std::min(columns, drawnColumns);
  bottomRows = std::min(bottomRows, drawnRows);
  if (!uniformRows) ++epoch;
  for (int to = 0; to + rows < bottomRows; ++to) {
    std::int32_t* dst = drawn.data() + static_cast<std::size_t>(to) * drawnColumns;
    const std::int32_t* src = dst + static_cast<std::size_t>(rows) * drawnColumns;
    if (uniformRows) {
      std::copy_n(src, columns, dst);
    } else {
      std::fill_n(dst, columns, kNotDrawn);
    }
  }
}

// Scrolls the whole image up by `lines` device lines by moving where it starts, the bottom
// `lines` keeping what they showed; false when the room for it cannot be had.
bool ClientCanvas::State::ShiftView(int lines) {
  const auto lineBytes = static_cast<std::size_t>(stride);
  if (top + imageHeight + lines > image.height()) {
    if (image.height() >= 2 * imageHeight && top > 0) {
      // Back to line 0; with room for as many lines again as the image has, this happens once
      // every image height of scrolling, a row's copy a scroll.
      std::memmove(image.bits(), image.constScanLine(top), lineBytes * imageHeight);
    } else {
      QImage taller(imageWidth, 2 * imageHeight, QImage::Format_RGB32);
      if (taller.isNull()) return false;
      taller.setDevicePixelRatio(scale);
      std::memcpy(taller.bits(), image.constScanLine(top), lineBytes * imageHeight);
      image = std::move(taller);
      stride = image.bytesPerLine();
    }
    top = 0;
  }
  std::memcpy(image.scanLine(top + imageHeight), image.constScanLine(top + imageHeight - lines),
              lineBytes * lines);
  top += lines;
  return true;
}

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
  if (GlyphCache::IsBlank(unit)) {
    WriteHeldBox();  // the box is all there is, and the font need not be loaded for it
    return true;
  }
  const Glyph& glyph = glyphs.Get(unit, textColor);
  if (glyph.Empty()) {
    WriteHeldBox();  // a blank: the box is all there is
    return true;
  }
  // Where the ink box falls inside the held box; a glyph that overflows it is drawn apart.
  const int inkX = Device(x) + glyph.left - heldX;
  const int inkY = Device(y) + glyph.top - heldY;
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
  long long pen = static_cast<long long>(Device(x)) * 64;
  const int top = Device(y);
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
  ForgetDevice(inkX0, inkY0, inkX1, inkY1);
  // Back to client pixels, rounded outwards.
  if (wholeScale == 1) {
    ChangedInside(inkX0, inkY0, inkX1, inkY1);
  } else {
    const auto lo = [this](int v) { return static_cast<int>(std::floor(v / scale)); };
    const auto hi = [this](int v) { return static_cast<int>(std::ceil(v / scale)); };
    ChangedInside(lo(inkX0), lo(inkY0), hi(inkX1), hi(inkY1));
  }
}

// Painting is in device pixels: the painter maps them one for one.
void ClientCanvas::State::PaintLine(QPainter& painter, const QLine& line, const QRect& area) const {
  if (line.x1() == line.x2() || line.y1() == line.y2()) {
    const QRect r = Device(LineRect(line)) & area;
    if (!r.isEmpty()) painter.fillRect(r, ClientCanvas::BorderLineColor());
    return;
  }
  painter.save();
  painter.setClipRect(area);
  painter.scale(scale, scale);
  painter.setPen(QPen(ClientCanvas::BorderLineColor(), 1));
  painter.drawLine(line);
  painter.restore();
}

void ClientCanvas::State::PaintDevice(QPainter& painter, const QRect& area) {
  WriteHeldBox();
  const QRect client = Device(ClientRect());
  const QRect shown = area & client & ImageRect();
  if (!shown.isEmpty()) painter.drawImage(QRectF(shown), image, QRectF(shown.translated(0, top)));
  // The margin beyond the cells, and a window briefly larger than its client, are black.
  for (const QRect& r : QRegion(area).subtracted(QRegion(shown)))
    painter.fillRect(r, Qt::black);
  PaintOverlays(painter, area);
}

void ClientCanvas::State::PaintOverlays(QPainter& painter, const QRect& area) {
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
  // The image's rows start `top` lines into their buffer; past the image's edge it is black, as
  // the margin shows.
  QImage under(area.size(), QImage::Format_RGB32);
  under.fill(kBlack);
  const QRect inside = area & ImageRect();
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    std::memcpy(
        reinterpret_cast<std::uint32_t*>(under.scanLine(y - area.top())) +
            (inside.left() - area.left()),
        reinterpret_cast<const std::uint32_t*>(image.constScanLine(top + y)) + inside.left(),
        static_cast<std::size_t>(inside.width()) * sizeof(std::uint32_t));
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
  width = std::max(width, 0);
  height = std::max(height, 0);
  State& s = *state_;
  if (width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  s.FitImage();
  s.Changed(s.ClientRect());
}

int ClientCanvas::Width() const {
  return state_->width;
}
int ClientCanvas::Height() const {
  return state_->height;
}
qreal ClientCanvas::DevicePixelRatio() const {
  return state_->scale;
}
QRect ClientCanvas::DeviceRect(const QRect& rect) const {
  return state_->Device(rect);
}

void ClientCanvas::PrepareGlyphs() const {
  state_->glyphs.Prepare();
}

bool ClientCanvas::GlyphsPrepared() const {
  return state_->glyphs.FontLoaded();
}

void ClientCanvas::SetCellGeometry(const CellGeometry& geometry) {
  State& s = *state_;
  const bool changed = s.cell != geometry;
  s.cell = geometry;
  const int gridWidth = s.gridWidth;
  const int gridHeight = s.gridHeight;
  s.FitImage();
  // A new image has forgotten its cells already.
  if (changed && gridWidth == s.gridWidth && gridHeight == s.gridHeight) s.ForgetDrawn();
}

void ClientCanvas::SetDrawEveryCell(bool every) {
  state_->drawEveryCell = every;
}

std::uint64_t ClientCanvas::DrawingEpoch() const {
  State& s = *state_;
  if (s.drawEveryCell) ++s.epoch;
  return s.epoch;
}

void ClientCanvas::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  State& s = *state_;
  const CellGeometry& cell = s.cell;
  const int y = first.row * cell.height;
  int x = first.column * cell.width;
  SetTextColor(TextColor::White);
  std::int32_t* drawn = first.row >= 0 && first.row < s.drawnRows
                            ? s.drawn.data() + static_cast<std::size_t>(first.row) * s.drawnColumns
                            : nullptr;
  int column = first.column;
  if (drawn && !s.drawEveryCell && column >= 0 &&
      static_cast<std::size_t>(s.drawnColumns - column) >= codes.size() &&
      AllDrawn(drawn + column, codes)) {
    return;
  }
  for (const std::int16_t code : codes) {
    // The marker shows as a blank: neither has a pixel of ink, and the box stays black.
    const char16_t unit = code == kLineEndMarker ? u' ' : static_cast<char16_t>(code);
    std::int32_t* known =
        drawn && column >= 0 && column < s.drawnColumns ? drawn + column : nullptr;
    if (known && *known == unit && !s.drawEveryCell) {
      x += cell.width;
      ++column;
      continue;
    }
    const int textX = x + cell.textOffsetX;
    const int textY = y + cell.textOffsetY;
    bool alone = false;  // whether the glyph went into its box and nowhere else
    if (s.HoldBox(x, y, cell.width, cell.height)) {
      alone = s.DrawOnHeldBox(textX, textY, unit);
      if (!alone) s.WriteHeldBox();
    }
    if (!alone && s.imageWidth != 0 && s.imageHeight != 0) {
      s.DrawGlyphs(textX, textY, std::u16string(1, unit));
    }
    if (known) *known = alone ? unit : kNotDrawn;
    x += cell.width;
    ++column;
  }
}

void ClientCanvas::MoveRowsUp(GridSize grid, int rows) {
  State& s = *state_;
  const int rowHeight = s.cell.height;
  const int shift = rows * rowHeight;
  const int width = std::min(grid.columns * s.cell.width, s.gridWidth);
  const int bottom = std::min(grid.rows * rowHeight, s.gridHeight);
  // The image's last row keeps what it showed, not the row below it that the image lacks.
  if (grid.rows * rowHeight > s.gridHeight) ++s.epoch;
  if (shift <= 0 || width <= 0 || shift >= bottom) return;
  s.WriteHeldBox();
  s.MoveDrawnUp(width / s.cell.width, bottom / rowHeight, rows);
  if (s.uniformRows && width == s.gridWidth && bottom == s.gridHeight &&
      s.ShiftView(s.Device(shift))) {
    s.ChangedInside(0, 0, width, bottom - shift);
    return;
  }
  const auto bytes = static_cast<std::size_t>(s.Device(width)) * sizeof(std::uint32_t);
  const int deviceBottom = s.Device(bottom);
  // Row by row, as rows may differ in height by a device pixel: each takes the top of the row
  // below it, and a line it has over keeps what it showed until the cell is drawn again.
  for (int to = 0; to + shift < bottom; to += rowHeight) {
    const int from = to + shift;
    const int fromTop = s.Device(from);
    const int lines = std::min(std::min(s.Device(from + rowHeight), deviceBottom) - fromTop,
                               s.Device(to + rowHeight) - s.Device(to));
    for (int line = 0; line < lines; ++line)
      std::memcpy(s.Pixel(0, s.Device(to) + line), s.Pixel(0, fromTop + line), bytes);
  }
  s.ChangedInside(0, 0, width, bottom - shift);
}

bool ClientCanvas::State::HoldBox(int left, int top, int width, int height) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + std::max(width, 0), gridWidth);
  const int y1 = std::min(top + std::max(height, 0), gridHeight);
  if (x0 >= x1 || y0 >= y1) return false;
  WriteHeldBox();
  heldX = Device(x0);
  heldY = Device(y0);
  heldWidth = Device(x1) - heldX;
  heldHeight = Device(y1) - heldY;
  ChangedInside(x0, y0, x1, y1);
  return true;
}

void ClientCanvas::FillBox(int left, int top, int width, int height) {
  State& s = *state_;
  if (s.HoldBox(left, top, width, height)) {
    s.ForgetDevice(s.heldX, s.heldY, s.heldX + s.heldWidth, s.heldY + s.heldHeight);
  }
}

void ClientCanvas::FillClient() {
  State& s = *state_;
  s.heldWidth = s.heldHeight = 0;  // filled over anyway
  if (s.image.isNull()) return;
  s.image.fill(kBlack);
  s.ForgetDrawn();
  // Every cell is now what a blank draws, a black box.
  if (s.glyphs.Get(u' ', TextColor::White).Empty()) std::fill(s.drawn.begin(), s.drawn.end(), u' ');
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
  State& s = *state_;
  s.WriteHeldBox();
  // Cut to the image alone; the next scroll makes its room again.
  if (s.top != 0 || s.image.height() != s.imageHeight) {
    QImage exact = s.image.copy(0, s.top, s.imageWidth, s.imageHeight);
    exact.setDevicePixelRatio(s.scale);
    s.image = std::move(exact);
    s.top = 0;
    s.stride = s.image.bytesPerLine();
  }
  return s.image;
}

void ClientCanvas::Paint(QPainter& painter, const QRect& clip) const {
  State& s = *state_;
  const QPaintDevice* device = painter.device();
  const qreal ratio = device ? device->devicePixelRatio() : 1.0;
  painter.save();
  // Undoes the painter's own scaling, so that each device pixel is painted one for one and a
  // fractional ratio stretches nothing.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  s.PaintDevice(painter, s.DeviceCover(clip));
  painter.restore();
}

QImage ClientCanvas::Picture() const {
  State& s = *state_;
  const QRect client = s.Device(s.ClientRect());
  QImage picture(client.size(), QImage::Format_RGB32);
  if (picture.isNull()) return picture;
  {
    QPainter painter(&picture);
    s.PaintDevice(painter, client);
  }
  picture.setDevicePixelRatio(s.scale);
  return picture;
}

}  // namespace kalvoro
