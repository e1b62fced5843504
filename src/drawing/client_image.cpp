#include "drawing/client_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "drawing/glyph_cache.h"
#include "drawing/pixel_rects.h"
#include "drawing/tile_stamp.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"

namespace kalvoro {
namespace {

// Black in the client image, which holds one grey byte a pixel.
constexpr std::uint8_t kBlackGrey = 0;
// No code: a cell whose pixels are not known to be one code's drawing alone.
constexpr std::int32_t kNotDrawn = 0x10000;
// Added to a code: the cell shows the code's drawing, whose ink also reaches cells right of it
// or below it. Its row's drawing stays known, but the cell is drawn whenever asked, since that
// ink falls on cells a caller may not draw again.
constexpr std::int32_t kInkBeyond = 0x20000;
// Added with kInkBeyond: the ink beyond the cell falls only on the cell below, and DrawCells
// holds it back until it knows whether that cell is drawn next.
constexpr std::int32_t kInkHeldBelow = 0x40000;
// The bits of a record that say which code's drawing the cell shows, if any: kNotDrawn never
// equals a code.
constexpr std::int32_t kShownCode = 0xffff | kNotDrawn;
// A unit whose cells the quick path of DrawCells cannot take.
constexpr std::int32_t kNotQuick = -1;

// The unit a cell of `code` is drawn and recorded as. The marker shows as a blank: neither has
// a pixel of ink, and the box stays black.
char16_t UnitOf(std::int16_t code) {
  return code == kLineEndMarker ? u' ' : static_cast<char16_t>(code);
}

// Whether each code of a run is what the record holds for its cell: a block at a time without
// a branch inside, so that a row that did not change is a few vector operations, and one that
// did is told from its first block.
bool AllDrawn(const std::int32_t* drawn, std::span<const std::int16_t> codes) {
  constexpr std::size_t kBlock = 16;
  for (std::size_t from = 0; from < codes.size(); from += kBlock) {
    const std::size_t to = std::min(codes.size(), from + kBlock);
    std::int32_t differ = 0;
    for (std::size_t i = from; i < to; ++i) {
      differ |= UnitOf(codes[i]) ^ drawn[i];
    }
    if (differ != 0) return false;
  }
  return true;
}

// How many cells from the start of a run show their codes' drawings, ink beyond them or not;
// a block at a time, as AllDrawn.
std::size_t ShownFromStart(const std::int32_t* drawn, std::span<const std::int16_t> codes) {
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= codes.size(); i += kBlock) {
    std::int32_t differ = 0;
    for (std::size_t j = i; j < i + kBlock; ++j)
      differ |= UnitOf(codes[j]) ^ (drawn[j] & kShownCode);
    if (differ != 0) break;
  }
  while (i < codes.size() && UnitOf(codes[i]) == (drawn[i] & kShownCode))
    ++i;
  return i;
}

// The same from the end.
std::size_t ShownFromEnd(const std::int32_t* drawn, std::span<const std::int16_t> codes) {
  constexpr std::size_t kBlock = 16;
  std::size_t n = codes.size();
  for (; n >= kBlock; n -= kBlock) {
    std::int32_t differ = 0;
    for (std::size_t j = n - kBlock; j < n; ++j)
      differ |= UnitOf(codes[j]) ^ (drawn[j] & kShownCode);
    if (differ != 0) break;
  }
  while (n > 0 && UnitOf(codes[n - 1]) == (drawn[n - 1] & kShownCode))
    --n;
  return codes.size() - n;
}

double UsableScale(double scale) {
  return scale >= 1.0 ? std::min(scale, 3.0) : 1.0;
}

}  // namespace

// Drawing a cell is a black box and then one glyph inside it. The box is held back until the
// next operation: if that is a glyph that fits the box, box and glyph go into the image in one
// copy of a pre-drawn tile; anything else writes the box first. Everything that reads the image
// writes a held box first too, so the image is never seen without it.
struct ClientImage::State {
  State(GlyphRasterizer& rasterizer, double ratio)
      : scale(UsableScale(ratio)),
        wholeScale(scale == std::floor(scale) ? static_cast<int>(scale) : 0),
        glyphs(rasterizer) {}

  // A client coordinate in device pixels; every edge maps the same way, so what one box ends
  // the next begins.
  int Device(int v) const {
    return wholeScale != 0 ? v * wholeScale : static_cast<int>(std::lround(v * scale));
  }
  PixelRect Device(const PixelRect& r) const {
    const int x0 = Device(r.left);
    const int y0 = Device(r.top);
    return {x0, y0, Device(r.left + r.width) - x0, Device(r.top + r.height) - y0};
  }
  PixelRect DeviceCover(const PixelRect& r) const {
    const auto lo = [this](int v) { return static_cast<int>(std::floor(v * scale)); };
    const auto hi = [this](int v) { return static_cast<int>(std::ceil(v * scale)); };
    const int x0 = lo(r.left);
    const int y0 = lo(r.top);
    return {x0, y0, hi(r.left + r.width) - x0, hi(r.top + r.height) - y0};
  }
  PixelRect ClientRect() const { return {0, 0, width, height}; }

  void Changed(const PixelRect& r) const {
    const PixelRect visible = Intersected(r, ClientRect());
    if (listener && !IsEmpty(visible)) listener(visible);
  }
  // The same for client pixels x0 <= x < x1, y0 <= y < y1 already inside the image; in plain
  // integers, as it runs for every cell drawn.
  void ChangedInside(int x0, int y0, int x1, int y1) const {
    if (!listener) return;
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 < x1 && y0 < y1) listener(PixelRect{x0, y0, x1 - x0, y1 - y0});
  }

  // Device line y of the image, which starts `top` lines into its ring of lines.
  std::uint8_t* Line(std::uint8_t* bits, int y) const {
    int line = top + y;
    if (line >= imageHeight) line -= imageHeight;
    return bits + static_cast<std::ptrdiff_t>(line) * stride;
  }
  const std::uint8_t* Line(int y) const { return Line(const_cast<std::uint8_t*>(image.Bits()), y); }
  // The record of the cells of row r, which starts `drawnTop` rows into its ring of rows.
  std::int32_t* DrawnRow(int r) { return drawn.data() + RingRow(r) * drawnColumns; }
  // Where row r's record lies in its ring.
  std::size_t RingRow(int r) const {
    int row = drawnTop + r;
    if (row >= drawnRows) row -= drawnRows;
    return static_cast<std::size_t>(row);
  }
  // The cells of row r may no longer show their codes' drawings alone: it holds no revision.
  void ForgetRow(int r) { rowRevisions[static_cast<std::size_t>(r)] = kNoRevision; }
  void ForgetEveryRow() { std::fill(rowRevisions.begin(), rowRevisions.end(), kNoRevision); }
  bool RowKnown(int r) {
    const std::int32_t* cells = DrawnRow(r);
    return std::none_of(cells, cells + drawnColumns, [](std::int32_t c) { return c == kNotDrawn; });
  }

  void FitImage();
  std::uint8_t* Bits() { return image.Bits(); }
  void ForgetDrawn();
  void ForgetDevice(int x0, int y0, int x1, int y1);
  void MoveDrawnUp(int columns, int bottomRows, int rows);
  void TurnRing(int rows);
  // How a glyph's ink lies in its box: inside it; leaving it only downwards (Below) or also
  // upwards (Spilled), for rows above and below to take; or sideways, so drawn Apart.
  enum class Stamped : std::uint8_t { Unknown, Alone, Below, Spilled, Apart };
  Stamped StampCell(int x, int y, int deviceY, int boxHeight, int textY, char16_t unit);
  void UseCellTiles(int boxWidth, int boxHeight, int textX, int textY);
  Stamped MakeCellTile(char16_t unit);
  void Spill(char16_t unit, int x0, int deviceY);
  PixelRect InkBeyondBand(char16_t unit, int x0, int deviceY);
  static bool HeldKind(std::int32_t record);
  void SpillCells(int row, int from, int to, bool hold);
  void InkCells(int row, int from, int to);
  void DropSpillsUnder(int row, int firstColumn, std::size_t count);
  void WriteSpills();
  bool InkTrails(char16_t unit, int left, int top, int x, int y);
  void InkLine(std::uint8_t* dst, const Glyph& glyph, std::size_t first, int count) const;
  Stamped FitGlyph(const Glyph& glyph, int boxWidth, int boxHeight, int textX, int textY) const;
  void WriteStamps(int deviceY, int boxHeight);
  bool HoldBox(int left, int top, int width, int height);
  void WritePending();
  bool DrawOnHeldBox(int x, int y, char16_t unit);
  void DrawGlyphs(int x, int y, const std::u16string& text);

  const double scale;
  const int wholeScale;  // the scale when it is whole, else 0
  GlyphCache glyphs;
  // One grey byte a pixel: everything drawn into the image is white or black glyphs and black
  // boxes. Its lines are a ring: device line 0 is buffer line `top`, and a scroll of the whole
  // grid moves `top` on instead of moving pixels.
  GreyImage image;
  int top = 0;
  int width = 0;
  int height = 0;
  // The part of the client the image covers, in client pixels from the top-left.
  int gridWidth = 0;
  int gridHeight = 0;
  // The image's size and row length, at hand for the per-cell paths.
  int imageWidth = 0;
  int imageHeight = 0;
  std::ptrdiff_t stride = 0;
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
  int drawnTop = 0;  // the record's rows are a ring, turned with the image's
  // The cells of a run DrawCells has not yet written: side by side from device x `stampX`,
  // with boxes of one width and the same glyph offset, so that a glyph's tile is the same for
  // each of them. A blank's tile is a black box. The first `stampCount` entries are the run;
  // DrawCells makes room for all its cells first, so adding one is a plain store.
  std::vector<const std::uint8_t*> stamps;
  std::size_t stampCount = 0;
  int stampX = 0;
  int stampWidth = 0;
  int stampTextX = 0;
  std::vector<std::uint8_t> blackTile;
  // At a whole scale every cell has the same box and glyph offset: the cells of the first
  // units, which nearly every cell holds, then find their tile and how it fits in one look-up.
  struct CellTiles {
    static constexpr char16_t kUnits = 256;
    int boxWidth = 0;
    int boxHeight = 0;
    int textX = 0;
    int textY = 0;
    std::size_t boxSize = 0;
    std::array<Stamped, kUnits> fit{};
    // By code, the line-end marker as a blank: what the record holds for a cell the quick
    // path drew, the unit for a tile that holds all its ink, with kInkBeyond and
    // kInkHeldBelow for one whose ink also falls on the cell below and no further; kNotQuick
    // for the rest and for units not yet seen. The record's unit picks the cell's tile.
    std::array<std::int32_t, kUnits> quick{};
    // The same for runs of cells taken together.
    ReadyCells ready;
    std::vector<std::uint8_t> pixels;  // kUnits tiles of boxWidth * boxHeight
  } cellTiles;
  // Ink that the glyphs drawn in columns spillFrom <= c < spillTo of row `spillRow` drop on
  // the row below, not yet written; none when the columns are empty. The row below holds no
  // revision, so a host draws that row next, as a redraw of every cell does; the cells it covers
  // then end showing their own drawings, which is what their boxes over the ink would leave,
  // so the ink under them is dropped. Anything else that draws or reads the image writes it
  // first, and only then are the cells it falls on unknown.
  int spillRow = 0;
  int spillFrom = 0;
  int spillTo = 0;
  // Whether every row of cells is the same in device pixels, shifted down by a whole number of
  // lines, so that moving a row's pixels to another row is drawing it there.
  bool uniformRows = false;
  bool drawEveryCell = false;
  // The board's revision each recorded row shows, from the top; kDrawnSince where cells were
  // drawn into it since, every cell still showing its code's drawing as the record says; or
  // kNoRevision where whatever makes the drawing of one of its cells unknown forgot it. Board
  // revisions come from one counter, so a revision held is the row's codes as the record
  // holds them.
  static constexpr std::uint64_t kNoRevision = 0;
  static constexpr std::uint64_t kDrawnSince = ~std::uint64_t{0};
  std::vector<std::uint64_t> rowRevisions;
  std::function<void(const PixelRect&)> listener;
  std::function<void(const PixelRect&, int)> moveListener;
};

// The image covers the cells the calculator's grid can hold at this client size, never the
// margin beyond them: old cells there would show as fragments after a shrink, and a large
// window would hold far more image than its grid of at most 32,767 cells.
void ClientImage::State::FitImage() {
  int coverWidth = width;
  int coverHeight = height;
  if (width > 0 && height > 0 && cell.width > 0 && cell.height > 0) {
    const GridCounts counts = CountCells(width, height, cell.width, cell.height);
    coverWidth = counts.columns * cell.width;
    coverHeight = std::max(counts.rows, 1) * cell.height;
  }
  if (coverWidth == gridWidth && coverHeight == gridHeight) return;
  WritePending();
  GreyImage resized(Device(coverWidth), Device(coverHeight));
  if (!resized.Null()) {
    const int keepWidth = std::min(resized.Width(), imageWidth);
    const int keepHeight = std::min(resized.Height(), imageHeight);
    for (int y = 0; y < keepHeight; ++y)
      std::memcpy(resized.Line(y), Line(y), static_cast<std::size_t>(keepWidth));
  }
  image = std::move(resized);
  top = 0;
  gridWidth = coverWidth;
  gridHeight = coverHeight;
  imageWidth = image.Width();
  imageHeight = image.Height();
  stride = image.Stride();
  ForgetDrawn();
}

// What makes every cell's drawing unknown, all of it here: a new image (a client size that
// changes the cells it covers), new cell geometry, and a clear (after which every cell is
// known to be blank). The scale and the font stay for the canvas's life. Drawing other than
// DrawCells forgets only the cells it touches.
void ClientImage::State::ForgetDrawn() {
  const bool cells = cell.width > 0 && cell.height > 0;
  drawnColumns = cells ? gridWidth / cell.width : 0;
  drawnRows = cells ? gridHeight / cell.height : 0;
  drawn.assign(static_cast<std::size_t>(drawnColumns) * drawnRows, kNotDrawn);
  drawnTop = 0;
  rowRevisions.resize(static_cast<std::size_t>(drawnRows));
  ForgetEveryRow();
  uniformRows = cells;
  const int rowLines = cells ? Device(cell.height) : 0;
  const int textLines = Device(cell.textOffsetY);
  for (int r = 0; r <= drawnRows && uniformRows; ++r) {
    const int y = r * cell.height;
    uniformRows =
        Device(y) == r * rowLines && Device(y + cell.textOffsetY) == r * rowLines + textLines;
  }
}

// Device pixels x0 <= x < x1, y0 <= y < y1 were drawn over: the cells they touch are no longer
// their code's drawing.
void ClientImage::State::ForgetDevice(int x0, int y0, int x1, int y1) {
  if (drawn.empty() || x0 >= x1 || y0 >= y1) return;
  // The cell of `size` client pixels whose device pixels hold device pixel v, as boxes are
  // drawn: from Device(c * size) up to Device((c + 1) * size).
  const auto cellOf = [this](int v, int size) {
    if (wholeScale != 0) return v / (size * wholeScale);
    int c = static_cast<int>(std::floor(v / (size * scale)));
    while (c > 0 && Device(c * size) > v)
      --c;
    while (Device((c + 1) * size) <= v)
      ++c;
    return c;
  };
  const int c0 = cellOf(std::max(x0, 0), cell.width);
  const int c1 = std::min(cellOf(x1 - 1, cell.width), drawnColumns - 1);
  const int r1 = std::min(cellOf(y1 - 1, cell.height), drawnRows - 1);
  for (int r = cellOf(std::max(y0, 0), cell.height); r <= r1; ++r) {
    std::int32_t* row = DrawnRow(r);
    for (int c = c0; c <= c1; ++c)
      row[c] = kNotDrawn;
    ForgetRow(r);
  }
}

// The cache follows MoveRowsUp: rows that moved whole are what they were a row lower, rows
// whose lines did not all move are unknown, and the rows left below keep what they showed.
void ClientImage::State::MoveDrawnUp(int columns, int bottomRows, int rows) {
  columns = std::min(columns, drawnColumns);
  bottomRows = std::min(bottomRows, drawnRows);
  if (!uniformRows) ForgetEveryRow();
  if (rows <= 0 || rows >= bottomRows) return;
  // Part of a row moved: its other cells stayed, so no row's value holds for it any more.
  ForgetEveryRow();
  for (int to = 0; to + rows < bottomRows; ++to) {
    std::int32_t* dst = DrawnRow(to);
    if (uniformRows) {
      std::copy_n(DrawnRow(to + rows), columns, dst);
    } else {
      std::fill_n(dst, columns, kNotDrawn);
    }
  }
}

// Scrolls the whole grid up by `rows` rows of whole device lines by turning the rings of lines
// and of records. The top rows' lines come round below as the bottom rows, which must keep
// showing what they showed: only the cells whose pixels differ are copied there, as the records
// tell (on a screen of short lines most cells of both are blank), and then the records. In
// order from the top, so no source is overwritten first.
void ClientImage::State::TurnRing(int rows) {
  std::uint8_t* bits = Bits();
  const int rowLines = Device(cell.height);
  const auto same = [](std::int32_t kept, std::int32_t gone) {
    return kept == gone && kept != kNotDrawn;
  };
  constexpr int kBlock = 8;
  for (int r = 0; r < rows; ++r) {
    const int from = drawnRows - rows + r;
    const std::int32_t* kept = DrawnRow(from);
    std::int32_t* gone = DrawnRow(r);
    for (int c = 0; c < drawnColumns;) {
      // Blocks of cells that are all the same, tested without a branch a cell.
      if (c + kBlock <= drawnColumns) {
        bool differ = false;
        for (int i = c; i < c + kBlock; ++i)
          differ |= !same(kept[i], gone[i]);
        if (!differ) {
          c += kBlock;
          continue;
        }
      }
      if (same(kept[c], gone[c])) {
        ++c;
        continue;
      }
      int end = c + 1;
      while (end < drawnColumns && !same(kept[end], gone[end]))
        ++end;
      const int x0 = Device(c * cell.width);
      const auto bytes = static_cast<std::size_t>(Device(end * cell.width) - x0);
      for (int line = 0; line < rowLines; ++line) {
        std::memcpy(Line(bits, r * rowLines + line) + x0, Line(bits, from * rowLines + line) + x0,
                    bytes);
      }
      c = end;
    }
    std::copy_n(kept, drawnColumns, gone);
  }
  // The revisions move up the same way; the bottom rows keep theirs.
  std::copy(rowRevisions.begin() + rows, rowRevisions.end(), rowRevisions.begin());
  drawnTop = (drawnTop + rows) % drawnRows;
  top = (top + rows * rowLines) % imageHeight;
}

// Held ink and boxes go into the image in the order they were drawn: the spills, held only by
// DrawCells, which writes any held box before it starts; then a box held after them.
void ClientImage::State::WritePending() {
  if (spillFrom < spillTo) WriteSpills();
  if (heldWidth == 0) return;
  std::uint8_t* bits = Bits();
  for (int r = 0; r < heldHeight; ++r)
    std::memset(Line(bits, heldY + r) + heldX, kBlackGrey, static_cast<std::size_t>(heldWidth));
  heldWidth = heldHeight = 0;
}

bool ClientImage::State::DrawOnHeldBox(int x, int y, char16_t unit) {
  if (GlyphCache::IsBlank(unit)) {
    WritePending();  // the box is all there is, and the font need not be loaded for it
    return true;
  }
  const Glyph& glyph = glyphs.Get(unit, textColor);
  if (glyph.Empty()) {
    WritePending();  // a blank: the box is all there is
    return true;
  }
  // Where the ink box falls inside the held box; a glyph that overflows it is drawn apart.
  const int inkX = Device(x) + glyph.left - heldX;
  const int inkY = Device(y) + glyph.top - heldY;
  if (inkX < 0 || inkY < 0 || inkX + glyph.width > heldWidth || inkY + glyph.height > heldHeight) {
    return false;
  }
  const std::uint8_t* tile = glyph.OnBlackBox(heldWidth, heldHeight, inkX, inkY);
  std::uint8_t* bits = Bits();
  for (int r = 0; r < heldHeight; ++r, tile += heldWidth)
    std::memcpy(Line(bits, heldY + r) + heldX, tile, static_cast<std::size_t>(heldWidth));
  // The ink lies inside the box, whose change is already reported.
  heldWidth = heldHeight = 0;
  return true;
}

// How a glyph's ink lies in a box with the glyph's text position at (textX, textY).
ClientImage::State::Stamped ClientImage::State::FitGlyph(const Glyph& glyph, int boxWidth,
                                                         int boxHeight, int textX,
                                                         int textY) const {
  if (glyph.Empty()) return Stamped::Alone;
  const int inkX = textX + glyph.left;
  const int inkY = textY + glyph.top;
  if (inkX < 0 || inkX + glyph.width > boxWidth) return Stamped::Apart;
  if (inkY < 0) return Stamped::Spilled;
  return inkY + glyph.height > boxHeight ? Stamped::Below : Stamped::Alone;
}

// Whether the ink of a glyph at text position (x, y) in client pixels starts inside its cell,
// whose top-left is (left, top), so that any ink beyond the cell lies right of it or below it,
// on cells a redraw of every cell draws later, whose boxes wipe it.
bool ClientImage::State::InkTrails(char16_t unit, int left, int top, int x, int y) {
  if (GlyphCache::IsBlank(unit)) return true;
  const Glyph& glyph = glyphs.Get(unit, TextColor::White);
  return glyph.Empty() ||
         (Device(x) + glyph.left >= Device(left) && Device(y) + glyph.top >= Device(top));
}

void ClientImage::State::UseCellTiles(int boxWidth, int boxHeight, int textX, int textY) {
  CellTiles& t = cellTiles;
  if (t.boxWidth == boxWidth && t.boxHeight == boxHeight && t.textX == textX && t.textY == textY) {
    return;
  }
  t.boxWidth = boxWidth;
  t.boxHeight = boxHeight;
  t.textX = textX;
  t.textY = textY;
  t.boxSize = static_cast<std::size_t>(boxWidth) * boxHeight;
  t.fit.fill(Stamped::Unknown);
  t.quick.fill(kNotQuick);
  t.ready = ReadyCells{};
  t.ready.heldFlags = kInkBeyond | kInkHeldBelow;
  t.ready.aliasCode = kLineEndMarker;
  t.ready.aliasUnit = u' ';
  t.ready.drawnAlways = kInkBeyond;
  t.pixels.assign(static_cast<std::size_t>(CellTiles::kUnits) * boxWidth * boxHeight, kBlackGrey);
  t.ready.table = {t.pixels.data(), t.boxSize};
}

ClientImage::State::Stamped ClientImage::State::MakeCellTile(char16_t unit) {
  CellTiles& t = cellTiles;
  Stamped fit = Stamped::Alone;  // a blank's tile is the black box it already holds
  if (!GlyphCache::IsBlank(unit)) {
    const Glyph& glyph = glyphs.Get(unit, TextColor::White);
    fit = FitGlyph(glyph, t.boxWidth, t.boxHeight, t.textX, t.textY);
    if (fit != Stamped::Apart && !glyph.Empty()) {
      const auto size = static_cast<std::size_t>(t.boxWidth) * t.boxHeight;
      std::memcpy(
          t.pixels.data() + unit * size,
          glyph.OnBlackBox(t.boxWidth, t.boxHeight, t.textX + glyph.left, t.textY + glyph.top),
          size);
    }
  }
  t.fit[unit] = fit;
  std::int32_t quick = kNotQuick;
  if (fit == Stamped::Alone) {
    quick = unit;
  } else if (fit == Stamped::Below) {
    // Held ink is dropped only by a drawing of the row below, so it must reach no further.
    const Glyph& glyph = glyphs.Get(unit, TextColor::White);
    if (t.textY + glyph.top + glyph.height <= 2 * t.boxHeight) {
      quick = unit | kInkBeyond | kInkHeldBelow;
    }
  }
  t.quick[unit] = quick;
  // The marker is drawn and recorded as a blank.
  if (unit == u' ') t.quick[kLineEndMarker] = quick;
  if (quick != kNotQuick) {
    t.ready.ready[unit / 32] |= 1u << (unit % 32);
    if ((quick & kInkHeldBelow) != 0) t.ready.held[unit / 32] |= 1u << (unit % 32);
  }
  return fit;
}

// Ink of `count` pixels of a glyph from pixel `first` on, over `dst`.
void ClientImage::State::InkLine(std::uint8_t* dst, const Glyph& glyph, std::size_t first,
                                 int count) const {
  const std::uint8_t* grey = glyph.grey.data() + first;
  const std::uint8_t* coverage = glyph.coverage.data() + first;
  if (glyph.solid) {
    // All or nothing: the coverage is a mask.
    for (int i = 0; i < count; ++i)
      dst[i] = static_cast<std::uint8_t>((dst[i] & ~coverage[i]) | grey[i]);
  } else {
    for (int i = 0; i < count; ++i)
      dst[i] = BlendGreyOver(dst[i], grey[i], coverage[i]);
  }
}

// The ink of a glyph whose tile went into the box at device (x0, deviceY), at a whole scale,
// outside the band of its row: the tile holds the rest. Returns the device pixels written.
PixelRect ClientImage::State::InkBeyondBand(char16_t unit, int x0, int deviceY) {
  const CellTiles& t = cellTiles;
  const Glyph& glyph = glyphs.Get(unit, TextColor::White);
  const int gx = x0 + t.textX + glyph.left;  // inside the box, and so inside the image
  const int gy = deviceY + t.textY + glyph.top;
  std::uint8_t* bits = Bits();
  int spillTop = imageHeight;
  int spillBottom = 0;
  for (int r = 0; r < glyph.height; ++r) {
    const int line = gy + r;
    const bool inBand = line >= deviceY && line < deviceY + t.boxHeight;
    if (inBand || line < 0 || line >= imageHeight) continue;
    InkLine(Line(bits, line) + gx, glyph, static_cast<std::size_t>(r) * glyph.stride, glyph.width);
    spillTop = std::min(spillTop, line);
    spillBottom = std::max(spillBottom, line + 1);
  }
  if (spillTop >= spillBottom) return {};
  return {gx, spillTop, glyph.width, spillBottom - spillTop};
}

// The cells that ink beyond a glyph's band falls on are no longer their code's drawing.
void ClientImage::State::Spill(char16_t unit, int x0, int deviceY) {
  WritePending();  // ink held from cells before this one lies under it
  const PixelRect ink = InkBeyondBand(unit, x0, deviceY);
  if (IsEmpty(ink)) return;
  ForgetDevice(ink.left, ink.top, ink.left + ink.width, ink.top + ink.height);
  const int ws = wholeScale;
  ChangedInside(ink.left / ws, ink.top / ws, (ink.left + ink.width + ws - 1) / ws,
                (ink.top + ink.height + ws - 1) / ws);
}

// Whether a cell's record is that of a glyph whose ink below is held rather than written.
bool ClientImage::State::HeldKind(std::int32_t record) {
  return record != kNotQuick && (record & kInkHeldBelow) != 0;
}

// Columns from <= c < to of `row` were just drawn, some with ink below them: it lands on the
// row below, or a drawing of that row drops it, so the row is forgotten either way. The ink
// is held, or written at once. Below the last row it falls outside the image.
void ClientImage::State::SpillCells(int row, int from, int to, bool hold) {
  if (row + 1 >= drawnRows || from >= to) return;
  ForgetRow(row + 1);
  if (!hold) {
    InkCells(row, from, to);
    return;
  }
  spillRow = row;
  spillFrom = from;
  spillTo = to;
}

// Writes the ink below of the cells of `row` whose ink below is held, from <= c < to; the cells
// it falls on are no longer their codes' drawings. Held ink that is dropped leaves them be.
void ClientImage::State::InkCells(int row, int from, int to) {
  if (row + 1 >= drawnRows || from >= to) return;
  const std::int32_t* cells = DrawnRow(row);
  std::int32_t* below = DrawnRow(row + 1);
  const int ws = wholeScale;
  const int deviceY = row * cellTiles.boxHeight;
  bool inked = false;
  for (int c = from; c < to; ++c) {
    if (!HeldKind(cells[c])) continue;
    const auto unit = static_cast<char16_t>(cells[c] & 0xffff);
    const PixelRect ink = InkBeyondBand(unit, c * cellTiles.boxWidth, deviceY);
    if (IsEmpty(ink)) continue;
    below[c] = kNotDrawn;
    inked = true;
    ChangedInside(ink.left / ws, ink.top / ws, (ink.left + ink.width + ws - 1) / ws,
                  (ink.top + ink.height + ws - 1) / ws);
  }
  if (inked) ForgetRow(row + 1);
}

// A DrawCells of `count` cells of `row` from `firstColumn` is about to draw each cell it
// covers, box first, or find it showing its own drawing: either way the held ink over those
// cells would not show, so it is never written. The rest is written now.
void ClientImage::State::DropSpillsUnder(int row, int firstColumn, std::size_t count) {
  if (spillFrom >= spillTo || row != spillRow + 1) return;
  const int end = static_cast<int>(std::min<std::size_t>(
      static_cast<std::size_t>(firstColumn) + count, static_cast<std::size_t>(drawnColumns)));
  const int from = spillFrom;
  const int to = spillTo;
  spillFrom = spillTo = 0;
  InkCells(spillRow, from, std::min(to, firstColumn));
  InkCells(spillRow, std::max(from, end), to);
}

void ClientImage::State::WriteSpills() {
  const int from = spillFrom;
  const int to = spillTo;
  spillFrom = spillTo = 0;
  InkCells(spillRow, from, to);
}

// Adds a cell whose box is known to lie in the image to the run waiting to be written. A glyph
// whose ink leaves its box only above or below writes that ink at once, into the rows around
// where no later cell of the run can cover it, and joins the run with its box: Spilled. One that
// leaves it sideways must be drawn apart, in order with its neighbours: Apart, and nothing is
// added. The cell's change is the caller's to report.
ClientImage::State::Stamped ClientImage::State::StampCell(int x, int y, int deviceY, int boxHeight,
                                                          int textY, char16_t unit) {
  const int x0 = Device(x);
  Stamped fit = Stamped::Unknown;
  const std::uint8_t* tile = nullptr;
  if (wholeScale != 0 && unit < CellTiles::kUnits) {
    // Runs are side by side: DrawCells writes the run before any cell it skips.
    CellTiles& t = cellTiles;
    fit = t.fit[unit];
    if (fit == Stamped::Unknown) fit = MakeCellTile(unit);
    if (fit == Stamped::Apart) return fit;
    tile = t.pixels.data() + static_cast<std::size_t>(unit) * t.boxWidth * t.boxHeight;
    stampWidth = t.boxWidth;
    stampTextX = t.textX;
  } else {
    const int boxWidth = Device(x + cell.width) - x0;
    const int textX = Device(x + cell.textOffsetX) - x0;
    if (stampCount != 0 && (boxWidth != stampWidth || textX != stampTextX ||
                            x0 != stampX + static_cast<int>(stampCount) * stampWidth)) {
      WriteStamps(deviceY, boxHeight);
    }
    fit = Stamped::Alone;
    if (!GlyphCache::IsBlank(unit)) {
      const Glyph& glyph = glyphs.Get(unit, TextColor::White);
      fit = FitGlyph(glyph, boxWidth, boxHeight, textX, textY);
      if (fit == Stamped::Apart) return fit;
      // Every cell of the run asks for the same box, so the tiles it holds stay valid.
      if (!glyph.Empty()) {
        tile = glyph.OnBlackBox(boxWidth, boxHeight, textX + glyph.left, textY + glyph.top);
      }
    }
    if (tile == nullptr) {
      const auto boxSize = static_cast<std::size_t>(boxWidth) * boxHeight;
      if (blackTile.size() < boxSize) blackTile.assign(boxSize, kBlackGrey);
      tile = blackTile.data();
    }
    stampWidth = boxWidth;
    stampTextX = textX;
  }
  if (fit == Stamped::Spilled || fit == Stamped::Below) {
    if (wholeScale != 0 && unit < CellTiles::kUnits) {
      // Ink that can be held is left to DrawCells, with that of the cells around it.
      if (!HeldKind(cellTiles.quick[unit])) Spill(unit, x0, deviceY);
    } else {
      DrawGlyphs(x + cell.textOffsetX, y + cell.textOffsetY, std::u16string(1, unit));
    }
  }
  if (stampCount == 0) stampX = x0;
  stamps[stampCount++] = tile;
  return fit;
}

// Writes the run waiting in `stamps` into the band of lines from `deviceY`. Any other order of
// the cells' writes gives the same pixels, as their boxes do not overlap.
void ClientImage::State::WriteStamps(int deviceY, int boxHeight) {
  if (stampCount == 0) return;
  std::uint8_t* bits = Bits();
  const std::uint8_t* const* tiles = stamps.data();
  const std::size_t count = stampCount;
  std::uint8_t* first = Line(bits, deviceY) + stampX;
  // Rows of whole device lines never straddle the ring's wrap; cells of another geometry may.
  const bool straight =
      Line(bits, deviceY + boxHeight - 1) + stampX == first + (boxHeight - 1) * stride;
  if (straight && stampWidth == 8) {
    StampTileRun8(first, stride, tiles, count, boxHeight);
  } else {
    const auto width = static_cast<std::size_t>(stampWidth);
    for (int r = 0; r < boxHeight; ++r) {
      std::uint8_t* line = Line(bits, deviceY + r) + stampX;
      const std::size_t offset = static_cast<std::size_t>(r) * width;
      for (std::size_t i = 0; i < count; ++i, line += width)
        std::memcpy(line, tiles[i] + offset, width);
    }
  }
  stampCount = 0;
}

void ClientImage::State::DrawGlyphs(int x, int y, const std::u16string& text) {
  if (spillFrom < spillTo) WriteSpills();  // drawn before this ink, which may cover it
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

    std::uint8_t* bits = Bits();
    std::size_t first = static_cast<std::size_t>(y0 - gy) * glyph.stride + (x0 - gx);
    for (int line = y0; line < y1; ++line, first += glyph.stride)
      InkLine(Line(bits, line) + x0, glyph, first, x1 - x0);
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

ClientImage::ClientImage(GlyphRasterizer& rasterizer, double scale)
    : state_(std::make_unique<State>(rasterizer, scale)) {}

ClientImage::~ClientImage() = default;

void ClientImage::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  State& s = *state_;
  if (width == s.width && height == s.height) return;
  s.width = width;
  s.height = height;
  s.FitImage();
  s.Changed(s.ClientRect());
}

int ClientImage::Width() const {
  return state_->width;
}
int ClientImage::Height() const {
  return state_->height;
}
double ClientImage::Scale() const {
  return state_->scale;
}
PixelRect ClientImage::DeviceRect(const PixelRect& rect) const {
  return state_->Device(rect);
}
PixelRect ClientImage::DeviceCover(const PixelRect& rect) const {
  return state_->DeviceCover(rect);
}

void ClientImage::PrepareGlyphs() {
  state_->glyphs.Prepare();
}

bool ClientImage::GlyphsPrepared() const {
  return state_->glyphs.Prepared();
}

void ClientImage::SetCellGeometry(const CellGeometry& geometry) {
  State& s = *state_;
  s.WritePending();
  const bool changed = s.cell != geometry;
  s.cell = geometry;
  const int gridWidth = s.gridWidth;
  const int gridHeight = s.gridHeight;
  s.FitImage();
  // A new image has forgotten its cells already.
  if (changed && gridWidth == s.gridWidth && gridHeight == s.gridHeight) s.ForgetDrawn();
}

void ClientImage::SetDrawEveryCell(bool every) {
  state_->drawEveryCell = every;
}

bool ClientImage::HoldsRow(int row, std::uint64_t revision) const {
  const State& s = *state_;
  return !s.drawEveryCell && row >= 0 && row < s.drawnRows && revision != State::kNoRevision &&
         s.rowRevisions[static_cast<std::size_t>(row)] == revision;
}

std::span<const std::uint64_t> ClientImage::HeldRowRevisions() const {
  const State& s = *state_;
  if (s.drawEveryCell) return {};
  return s.rowRevisions;
}

void ClientImage::DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) {
  State& s = *state_;
  if (HoldsRow(row, revision)) return;
  const auto width = static_cast<std::size_t>(s.drawnColumns);
  // A row whose drawing was spoilt, by ink held over it or anything else, is drawn whole: the
  // image still skips the cells it knows, and drops the ink held over the cells it draws.
  if (s.drawEveryCell || row < 0 || row >= s.drawnRows || codes.size() != width ||
      s.rowRevisions[static_cast<std::size_t>(row)] == State::kNoRevision) {
    DrawCells({0, row}, codes);
    if (row >= 0 && row < s.drawnRows && !s.drawEveryCell && codes.size() == width) {
      s.rowRevisions[static_cast<std::size_t>(row)] =
          s.RowKnown(row) ? revision : State::kNoRevision;
    }
    return;
  }
  // A Backspace or a new bottom row changes a few cells of a long row: only the cells from the
  // first to the last the record does not show are drawn.
  const std::int32_t* drawn = s.DrawnRow(row);
  const std::size_t first = ShownFromStart(drawn, codes);
  if (first < width) {
    const std::size_t end = width - ShownFromEnd(drawn + first, codes.subspan(first));
    DrawCells({static_cast<int>(first), row}, codes.subspan(first, end - first));
    // Ink that left the run rightwards fell on cells that drawing every cell draws next, over
    // it: the rest of the row then goes too, the cells still known left alone. A row with a
    // cell unknown holds no revision, and a drawn one that is all known holds kDrawnSince.
    if (end < width && s.rowRevisions[static_cast<std::size_t>(row)] == State::kNoRevision) {
      DrawCells({static_cast<int>(end), row}, codes.subspan(end));
    }
  }
  // Drawing the row may have spoilt it, by ink from above or left of a cell: then it is held
  // at no revision and drawn again next time.
  std::uint64_t& held = s.rowRevisions[static_cast<std::size_t>(row)];
  if (held != State::kNoRevision) held = revision;
}

void ClientImage::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  State& s = *state_;
  const CellGeometry& cell = s.cell;
  const int y = first.row * cell.height;
  int x = first.column * cell.width;
  SetTextColor(TextColor::White);
  // Rows the record holds lie wholly in the image, and so do their cells that it holds.
  std::int32_t* drawn = first.row >= 0 && first.row < s.drawnRows ? s.DrawnRow(first.row) : nullptr;
  int column = first.column;
  if (drawn) s.DropSpillsUnder(first.row, column, codes.size());
  // The cells of the row from which ink below has not yet been held or written.
  int settled = std::max(column, 0);
  std::int32_t seen = 0;  // the records given since, or-ed: whether any holds ink below
  if (drawn && !s.drawEveryCell && column >= 0 &&
      static_cast<std::size_t>(s.drawnColumns - column) >= codes.size() &&
      AllDrawn(drawn + column, codes)) {
    return;
  }
  // A glyph's ink over a later cell of this run is wiped by that cell's box: if every cell of
  // the row is known at the end, the row still shows its cells' drawings, though of no
  // revision until DrawRow says so.
  const std::uint64_t rowBefore =
      drawn ? s.rowRevisions[static_cast<std::size_t>(first.row)] : State::kNoRevision;
  if (rowBefore != State::kNoRevision) {
    s.rowRevisions[static_cast<std::size_t>(first.row)] = State::kDrawnSince;
  }
  s.WritePending();
  const int deviceY = s.Device(y);
  const int boxHeight = s.Device(y + cell.height) - deviceY;
  const int textY = s.Device(y + cell.textOffsetY) - deviceY;
  if (s.wholeScale != 0) {
    s.UseCellTiles(cell.width * s.wholeScale, boxHeight, cell.textOffsetX * s.wholeScale, textY);
    s.stampWidth = s.cellTiles.boxWidth;
    s.stampTextX = s.cellTiles.textX;
  }
  // What the loop reads for every cell, in locals: the record's writes could otherwise alias
  // the canvas's own integers and make the compiler read them again each time.
  const int scale = s.wholeScale;
  const std::int32_t* quick = s.wholeScale != 0 ? s.cellTiles.quick.data() : nullptr;
  const int columns = s.drawnColumns;
  const bool every = s.drawEveryCell;
  s.cellTiles.ready.every = every;
  if (s.stamps.size() < codes.size()) s.stamps.resize(codes.size());
  // The cells drawn one after another since the last reported, in client pixels.
  int changedFrom = x;
  int changedTo = x;
  const auto reportChanged = [&] {
    s.ChangedInside(changedFrom, y, changedTo, y + cell.height);
    changedFrom = changedTo = x;
  };
  // The record's value for a cell of the code drawn on the quick path, or kNotQuick.
  const auto quickRecord = [quick](std::int16_t code) {
    const auto index = static_cast<std::uint16_t>(code);
    return quick && index < State::CellTiles::kUnits ? quick[index] : kNotQuick;
  };
  for (std::size_t i = 0; i < codes.size();) {
    const char16_t unit = UnitOf(codes[i]);
    std::int32_t* known = drawn && column >= 0 && column < columns ? drawn + column : nullptr;
    // The cells up to the record's end or the run's, whichever comes first.
    const std::size_t end =
        known ? i + std::min(codes.size() - i, static_cast<std::size_t>(columns - column)) : i;
    if (known && *known == unit && !every) {
      // Cells that show their codes already, skipped together.
      s.WriteStamps(deviceY, boxHeight);
      reportChanged();
      std::size_t j = i + 1;
      while (j < end && known[j - i] == UnitOf(codes[j]))
        ++j;
      const auto taken = static_cast<int>(j - i);
      x += taken * cell.width;
      changedFrom = changedTo = x;
      column += taken;
      i = j;
      continue;
    }
    // The common cells, taken together: changed, or with ink below that must fall again, and
    // their tiles ready. The first is not shown already, or it would have been skipped.
    static_assert(ReadyCells::kCodes == State::CellTiles::kUnits);
    const std::int32_t record = known ? quickRecord(codes[i]) : kNotQuick;
    TakenCells took;
    if (record != kNotQuick) {
      if (s.stampCount == 0) s.stampX = x * scale;
      const State::CellTiles& tiles = s.cellTiles;
      // A short run, or a cell alone between cells shown already (as a glyph with ink below
      // is when nothing else changed), is taken one at a time, without setting up for eight.
      const bool fewCells = end - i < 16 || known[1] == UnitOf(codes[i + 1]);
      const auto take = fewCells ? &TakeReadyCellsPortable : &TakeReadyCells;
      took = take(codes.data() + i, known, s.stamps.data() + s.stampCount, end - i, tiles.ready);
    }
    if (took.count != 0) {
      s.stampCount += took.count;
      seen |= took.records;
      const auto taken = static_cast<int>(took.count);
      x += taken * cell.width;
      changedTo = x;
      column += taken;
      i += took.count;
      continue;
    }
    // What follows may write ink below this row at once: the ink of the cells before goes
    // first.
    if (known) {
      if ((seen & kInkHeldBelow) != 0) s.SpillCells(first.row, settled, column, false);
      settled = column;
      seen = 0;
    }
    if (known) {
      const State::Stamped stamped = s.StampCell(x, y, deviceY, boxHeight, textY, unit);
      if (stamped != State::Stamped::Apart) {
        // Ink below the cell has made the cells it fell on unknown; ink above it lands on
        // cells a redraw has passed, so the cell itself is drawn at every redraw.
        if (stamped == State::Stamped::Spilled) {
          *known = kNotDrawn;
          s.ForgetRow(first.row);
        } else {
          const std::int32_t held = quickRecord(static_cast<std::int16_t>(unit));
          *known = stamped != State::Stamped::Below ? unit
                   : State::HeldKind(held)          ? held
                                                    : unit | kInkBeyond;
          seen |= *known;
        }
        changedTo = x + cell.width;
        x += cell.width;
        ++column;
        ++i;
        continue;
      }
    }
    // Drawn apart, after the run before it, as a box and then its glyph.
    s.WriteStamps(deviceY, boxHeight);
    reportChanged();
    const int textX = x + cell.textOffsetX;
    bool alone = false;  // whether the glyph went into its box and nowhere else
    if (s.HoldBox(x, y, cell.width, cell.height)) {
      alone = s.DrawOnHeldBox(textX, y + cell.textOffsetY, unit);
      if (!alone) s.WritePending();
    }
    if (!alone && s.imageWidth != 0 && s.imageHeight != 0) {
      s.DrawGlyphs(textX, y + cell.textOffsetY, std::u16string(1, unit));
    }
    if (known) {
      if (alone) {
        *known = unit;
      } else if (s.InkTrails(unit, x, y, textX, y + cell.textOffsetY)) {
        *known = unit | kInkBeyond;
      } else {
        *known = kNotDrawn;
        s.ForgetRow(first.row);
      }
    }
    x += cell.width;
    changedFrom = changedTo = x;
    ++column;
    ++i;
  }
  s.WriteStamps(deviceY, boxHeight);
  reportChanged();
  if (drawn == nullptr) return;
  if ((seen & kInkHeldBelow) != 0) {
    s.SpillCells(first.row, settled, std::min(column, columns), !every);
  }
  // Only a row this drawing forgot is looked at whole.
  std::uint64_t& rowNow = s.rowRevisions[static_cast<std::size_t>(first.row)];
  if (rowBefore != State::kNoRevision && rowNow == State::kNoRevision && s.RowKnown(first.row)) {
    rowNow = State::kDrawnSince;
  }
}

void ClientImage::MoveRowsUp(GridSize grid, int rows) {
  State& s = *state_;
  s.WritePending();
  const int rowHeight = s.cell.height;
  const int shift = rows * rowHeight;
  const int width = std::min(grid.columns * s.cell.width, s.gridWidth);
  const int bottom = std::min(grid.rows * rowHeight, s.gridHeight);
  // The image's last row keeps what it showed, not the row below it that the image lacks.
  if (grid.rows * rowHeight > s.gridHeight) s.ForgetEveryRow();
  if (shift <= 0 || width <= 0 || shift >= bottom) return;
  if (s.uniformRows && width == s.gridWidth && bottom == s.gridHeight) {
    s.TurnRing(rows);
    if (s.moveListener) {
      s.moveListener(PixelRect{0, 0, width, bottom}, shift);
    } else {
      s.ChangedInside(0, 0, width, bottom - shift);
    }
    return;
  }
  s.MoveDrawnUp(width / s.cell.width, bottom / rowHeight, rows);
  const auto bytes = static_cast<std::size_t>(s.Device(width));
  std::uint8_t* bits = s.Bits();
  const int deviceBottom = s.Device(bottom);
  // Row by row, as rows may differ in height by a device pixel: each takes the top of the row
  // below it, and a line it has over keeps what it showed until the cell is drawn again.
  for (int to = 0; to + shift < bottom; to += rowHeight) {
    const int from = to + shift;
    const int fromTop = s.Device(from);
    const int lines = std::min(std::min(s.Device(from + rowHeight), deviceBottom) - fromTop,
                               s.Device(to + rowHeight) - s.Device(to));
    for (int line = 0; line < lines; ++line)
      std::memcpy(s.Line(bits, s.Device(to) + line), s.Line(bits, fromTop + line), bytes);
  }
  s.ChangedInside(0, 0, width, bottom - shift);
}

bool ClientImage::State::HoldBox(int left, int top, int width, int height) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + std::max(width, 0), gridWidth);
  const int y1 = std::min(top + std::max(height, 0), gridHeight);
  if (x0 >= x1 || y0 >= y1) return false;
  WritePending();
  heldX = Device(x0);
  heldY = Device(y0);
  heldWidth = Device(x1) - heldX;
  heldHeight = Device(y1) - heldY;
  ChangedInside(x0, y0, x1, y1);
  return true;
}

void ClientImage::FillBox(int left, int top, int width, int height) {
  State& s = *state_;
  if (s.HoldBox(left, top, width, height)) {
    s.ForgetDevice(s.heldX, s.heldY, s.heldX + s.heldWidth, s.heldY + s.heldHeight);
  }
}

void ClientImage::FillClient() {
  State& s = *state_;
  s.heldWidth = s.heldHeight = 0;  // filled over anyway
  s.spillFrom = s.spillTo = 0;
  if (s.image.Null()) return;
  std::uint8_t* bits = s.Bits();
  std::memset(bits, kBlackGrey, static_cast<std::size_t>(s.stride) * s.imageHeight);
  s.ForgetDrawn();
  // Every cell is now what a blank draws, a black box.
  if (s.glyphs.Get(u' ', TextColor::White).Empty()) std::fill(s.drawn.begin(), s.drawn.end(), u' ');
  s.Changed(s.ClientRect());
}

void ClientImage::SetTextColor(TextColor color) {
  state_->textColor = color;
}

void ClientImage::DrawText(int x, int y, const std::u16string& text) {
  State& s = *state_;
  if (s.heldWidth != 0) {
    if (text.size() == 1 && s.DrawOnHeldBox(x, y, text[0])) return;
    s.WritePending();
  }
  if (s.imageWidth == 0 || s.imageHeight == 0 || text.empty()) return;
  s.DrawGlyphs(x, y, text);
}

void ClientImage::SetChangeListener(std::function<void(const PixelRect&)> listener) {
  state_->listener = std::move(listener);
}

void ClientImage::SetMoveListener(std::function<void(const PixelRect&, int)> listener) {
  state_->moveListener = std::move(listener);
}

void ClientImage::ReportChange(const PixelRect& rect) const {
  state_->Changed(rect);
}

// Reading the image writes what is held first; the image then is what was drawn, so these
// stay const to their callers.
const GreyImage& ClientImage::Pixels() const {
  State& s = *state_;
  s.WritePending();
  return s.image;
}

int ClientImage::RingTop() const {
  return state_->top;
}

const GreyImage& ClientImage::UnwoundPixels() const {
  State& s = *state_;
  s.WritePending();
  if (s.top != 0) {
    std::uint8_t* bits = s.Bits();
    std::rotate(bits, bits + static_cast<std::ptrdiff_t>(s.top) * s.stride,
                bits + static_cast<std::ptrdiff_t>(s.imageHeight) * s.stride);
    s.top = 0;
  }
  return s.image;
}

}  // namespace kalvoro
