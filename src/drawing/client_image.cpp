#include "drawing/client_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cell_record.h"
#include "device_image.h"
#include "drawing/glyph_cache.h"
#include "drawing/tile_stamp.h"
#include "held_ink.h"
#include "image_pen.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"
#include "tile_runs.h"

namespace kalvoro {
namespace {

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
      differ |= UnitOf(codes[j]) ^ (drawn[j] & CellRecord::kShownCode);
    if (differ != 0) break;
  }
  while (i < codes.size() && UnitOf(codes[i]) == (drawn[i] & CellRecord::kShownCode))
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
      differ |= UnitOf(codes[j]) ^ (drawn[j] & CellRecord::kShownCode);
    if (differ != 0) break;
  }
  while (n > 0 && UnitOf(codes[n - 1]) == (drawn[n - 1] & CellRecord::kShownCode))
    --n;
  return codes.size() - n;
}

// The image's parts, each holding one job, and what they share: the cell geometry and whether
// every cell is drawn.
struct Parts {
  Parts(GlyphRasterizer& rasterizer, double ratio)
      : glyphs(rasterizer),
        image(ratio),
        record(image),
        tiles(image, glyphs),
        ink(image, record, tiles, glyphs),
        pen(image, record, ink, glyphs) {}

  // The image covers the cells the calculator's grid can hold at this client size, never the
  // margin beyond them: old cells there would show as fragments after a shrink, and a large
  // window would hold far more image than its grid of at most 32,767 cells.
  void FitImage() {
    int coverWidth = image.width;
    int coverHeight = image.height;
    if (coverWidth > 0 && coverHeight > 0 && cell.width > 0 && cell.height > 0) {
      const GridCounts counts = CountCells(coverWidth, coverHeight, cell.width, cell.height);
      coverWidth = counts.columns * cell.width;
      coverHeight = std::max(counts.rows, 1) * cell.height;
    }
    if (coverWidth == image.gridWidth && coverHeight == image.gridHeight) return;
    pen.WritePending();
    image.Cover(coverWidth, coverHeight);
    record.Reset(cell);
  }

  GlyphCache glyphs;
  DeviceImage image;
  CellRecord record;
  TileRuns tiles;
  HeldInk ink;
  ImagePen pen;
  CellGeometry cell;
  bool drawEveryCell = false;
};

// One DrawCells: the cells of a run of one row, drawn a stretch at a time in order. A stretch
// is cells that show their codes already, skipped; common cells whose tiles are ready, taken
// together; one cell stamped into the run; or one drawn apart, as a box and then its glyph.
// Tiles wait in the run until a skip or a cell drawn apart writes them.
class CellPass {
 public:
  CellPass(Parts& parts, CellPosition first, std::span<const std::int16_t> codes)
      : p_(parts),
        cell_(parts.cell),
        codes_(codes),
        row_(first.row),
        y_(first.row * parts.cell.height),
        x_(first.column * parts.cell.width),
        column_(first.column),
        columns_(parts.record.Columns()),
        every_(parts.drawEveryCell),
        drawn_(parts.record.HasRow(first.row) ? parts.record.Row(first.row) : nullptr),
        settled_(std::max(first.column, 0)) {}

  // Drops the ink held over these cells, which they are about to cover, and tells whether
  // every one of them shows its code already.
  bool AllShown() {
    if (drawn_) p_.ink.DropUnder(row_, column_, codes_.size());
    return drawn_ && !every_ && column_ >= 0 &&
           static_cast<std::size_t>(columns_ - column_) >= codes_.size() &&
           AllDrawn(drawn_ + column_, codes_);
  }

  // A glyph's ink over a later cell of this run is wiped by that cell's box: if every cell of
  // the row is known at the end, the row still shows its cells' drawings, though of no
  // revision until DrawRow says so.
  void Begin() {
    CellRecord& record = p_.record;
    rowBefore_ = drawn_ ? record.Revision(row_) : CellRecord::kNoRevision;
    if (rowBefore_ != CellRecord::kNoRevision) record.Revision(row_) = CellRecord::kDrawnSince;
    p_.pen.WritePending();
    const DeviceImage& image = p_.image;
    deviceY_ = image.Device(y_);
    boxHeight_ = image.Device(y_ + cell_.height) - deviceY_;
    textY_ = image.Device(y_ + cell_.textOffsetY) - deviceY_;
    TileRuns& tiles = p_.tiles;
    if (image.wholeScale != 0) {
      tiles.UseCellTiles(cell_.width * image.wholeScale, boxHeight_,
                         cell_.textOffsetX * image.wholeScale, textY_);
      tiles.stampWidth = tiles.cellTiles.boxWidth;
      tiles.stampTextX = tiles.cellTiles.textX;
    }
    scale_ = image.wholeScale;
    quick_ = image.wholeScale != 0 ? tiles.cellTiles.quick.data() : nullptr;
    tiles.cellTiles.ready.every = every_;
    if (tiles.stamps.size() < codes_.size()) tiles.stamps.resize(codes_.size());
    changedFrom_ = changedTo_ = x_;
  }

  bool Done() const { return i_ >= codes_.size(); }

  // The next cell, and where its stretch can reach: the record's end or the run's, whichever
  // comes first.
  void Look() {
    unit_ = UnitOf(codes_[i_]);
    known_ = drawn_ && column_ >= 0 && column_ < columns_ ? drawn_ + column_ : nullptr;
    end_ = known_ ? i_ + std::min(codes_.size() - i_, static_cast<std::size_t>(columns_ - column_))
                  : i_;
  }

  // Cells that show their codes already, skipped together.
  bool SkipShown() {
    if (!known_ || *known_ != unit_ || every_) return false;
    p_.tiles.WriteStamps(deviceY_, boxHeight_);
    ReportChanged();
    std::size_t j = i_ + 1;
    while (j < end_ && known_[j - i_] == UnitOf(codes_[j]))
      ++j;
    const auto taken = static_cast<int>(j - i_);
    x_ += taken * cell_.width;
    changedFrom_ = changedTo_ = x_;
    column_ += taken;
    i_ = j;
    return true;
  }

  // The common cells, taken together: changed, or with ink below that must fall again, and
  // their tiles ready. The first is not shown already, or it would have been skipped.
  bool TakeReady() {
    static_assert(ReadyCells::kCodes == TileRuns::CellTiles::kUnits);
    const std::int32_t record = known_ ? QuickRecord(codes_[i_]) : TileRuns::kNotQuick;
    if (record == TileRuns::kNotQuick) return false;
    TileRuns& tiles = p_.tiles;
    if (tiles.stampCount == 0) tiles.stampX = x_ * scale_;
    // A short run, or a cell alone between cells shown already (as a glyph with ink below
    // is when nothing else changed), is taken one at a time, without setting up for eight.
    const bool fewCells = end_ - i_ < 16 || known_[1] == UnitOf(codes_[i_ + 1]);
    const auto take = fewCells ? &TakeReadyCellsPortable : &TakeReadyCells;
    const TakenCells took = take(codes_.data() + i_, known_, tiles.stamps.data() + tiles.stampCount,
                                 end_ - i_, tiles.cellTiles.ready);
    if (took.count == 0) return false;
    tiles.stampCount += took.count;
    seen_ |= took.records;
    const auto taken = static_cast<int>(took.count);
    x_ += taken * cell_.width;
    changedTo_ = x_;
    column_ += taken;
    i_ += took.count;
    return true;
  }

  // One cell the record holds, its tile added to the run unless its ink leaves the box
  // sideways.
  bool Stamp() {
    if (!known_) return false;
    // What follows may write ink below this row at once: the ink of the cells before goes
    // first.
    if ((seen_ & CellRecord::kInkHeldBelow) != 0) p_.ink.SpillCells(row_, settled_, column_, false);
    settled_ = column_;
    seen_ = 0;
    const TileRuns::Stamped stamped = StampCell();
    if (stamped == TileRuns::Stamped::Apart) return false;
    // Ink below the cell has made the cells it fell on unknown; ink above it lands on cells a
    // redraw has passed, so the cell itself is drawn at every redraw.
    if (stamped == TileRuns::Stamped::Spilled) {
      *known_ = CellRecord::kNotDrawn;
      p_.record.ForgetRow(row_);
    } else {
      const std::int32_t held = QuickRecord(static_cast<std::int16_t>(unit_));
      *known_ = stamped != TileRuns::Stamped::Below ? unit_
                : TileRuns::HeldKind(held)          ? held
                                                    : unit_ | CellRecord::kInkBeyond;
      seen_ |= *known_;
    }
    changedTo_ = x_ + cell_.width;
    Advance();
    return true;
  }

  // Drawn apart, after the run before it, as a box and then its glyph.
  void DrawApart() {
    p_.tiles.WriteStamps(deviceY_, boxHeight_);
    ReportChanged();
    ImagePen& pen = p_.pen;
    const int textX = x_ + cell_.textOffsetX;
    const int textY = y_ + cell_.textOffsetY;
    bool alone = false;  // whether the glyph went into its box and nowhere else
    if (pen.HoldBox(x_, y_, cell_.width, cell_.height)) {
      alone = pen.DrawOnHeldBox(textX, textY, unit_);
      if (!alone) pen.WritePending();
    }
    if (!alone && p_.image.imageWidth != 0 && p_.image.imageHeight != 0) {
      pen.DrawGlyphs(textX, textY, std::u16string(1, unit_));
    }
    if (known_) {
      if (alone) {
        *known_ = unit_;
      } else if (InkTrails(textX, textY)) {
        *known_ = unit_ | CellRecord::kInkBeyond;
      } else {
        *known_ = CellRecord::kNotDrawn;
        p_.record.ForgetRow(row_);
      }
    }
    Advance();
    changedFrom_ = changedTo_ = x_;
  }

  // Writes the run, holds the ink below it, and gives the row back a state if this drawing
  // forgot it but left every cell known.
  void Finish() {
    p_.tiles.WriteStamps(deviceY_, boxHeight_);
    ReportChanged();
    if (drawn_ == nullptr) return;
    if ((seen_ & CellRecord::kInkHeldBelow) != 0) {
      p_.ink.SpillCells(row_, settled_, std::min(column_, columns_), !every_);
    }
    // Only a row this drawing forgot is looked at whole.
    std::uint64_t& rowNow = p_.record.Revision(row_);
    if (rowBefore_ != CellRecord::kNoRevision && rowNow == CellRecord::kNoRevision &&
        p_.record.RowKnown(row_)) {
      rowNow = CellRecord::kDrawnSince;
    }
  }

 private:
  void Advance() {
    x_ += cell_.width;
    ++column_;
    ++i_;
  }

  // The cells drawn one after another since the last reported, in client pixels.
  void ReportChanged() {
    p_.image.ChangedInside(changedFrom_, y_, changedTo_, y_ + cell_.height);
    changedFrom_ = changedTo_ = x_;
  }

  // The record's value for a cell of the code drawn on the quick path, or kNotQuick.
  std::int32_t QuickRecord(std::int16_t code) const {
    const auto index = static_cast<std::uint16_t>(code);
    return quick_ && index < TileRuns::CellTiles::kUnits ? quick_[index] : TileRuns::kNotQuick;
  }

  // Adds the cell, whose box is known to lie in the image, to the run waiting to be written. A
  // glyph whose ink leaves its box only above or below writes that ink at once, into the rows
  // around where no later cell of the run can cover it, and joins the run with its box:
  // Spilled. One that leaves it sideways must be drawn apart, in order with its neighbours:
  // Apart, and nothing is added. The cell's change is the caller's to report.
  TileRuns::Stamped StampCell() {
    TileRuns& tiles = p_.tiles;
    const int x0 = p_.image.Device(x_);
    const TileRuns::CellTile tile =
        tiles.TileFor(cell_, x_, x0, deviceY_, boxHeight_, textY_, unit_);
    if (tile.fit == TileRuns::Stamped::Apart) return tile.fit;
    if (tile.fit == TileRuns::Stamped::Spilled || tile.fit == TileRuns::Stamped::Below) {
      if (p_.image.wholeScale != 0 && unit_ < TileRuns::CellTiles::kUnits) {
        // Ink that can be held is left to Finish, with that of the cells around it.
        if (!TileRuns::HeldKind(tiles.cellTiles.quick[unit_])) Spill(x0);
      } else {
        p_.pen.DrawGlyphs(x_ + cell_.textOffsetX, y_ + cell_.textOffsetY, std::u16string(1, unit_));
      }
    }
    tiles.Add(x0, tile.tile);
    return tile.fit;
  }

  // The cells that ink beyond the glyph's band falls on are no longer their code's drawing.
  void Spill(int x0) {
    p_.pen.WritePending();  // ink held from cells before this one lies under it
    const PixelRect ink = p_.ink.InkBeyondBand(unit_, x0, deviceY_);
    if (IsEmpty(ink)) return;
    p_.record.ForgetDevice(ink.left, ink.top, ink.left + ink.width, ink.top + ink.height);
    p_.image.ChangedDevice(ink);
  }

  // Whether the glyph's ink at text position (x, y) in client pixels starts inside its cell,
  // so that any ink beyond the cell lies right of it or below it, on cells a redraw of every
  // cell draws later, whose boxes wipe it.
  bool InkTrails(int x, int y) {
    if (GlyphCache::IsBlank(unit_)) return true;
    const Glyph& glyph = p_.glyphs.Get(unit_, TextColor::White);
    const DeviceImage& image = p_.image;
    return glyph.Empty() || (image.Device(x) + glyph.left >= image.Device(x_) &&
                             image.Device(y) + glyph.top >= image.Device(y_));
  }

  Parts& p_;
  const CellGeometry& cell_;
  const std::span<const std::int16_t> codes_;
  const int row_;
  const int y_;
  int x_;
  int column_;
  // What the loop reads for every cell, held here: the record's writes could otherwise alias
  // the parts' own integers and make the compiler read them again each time.
  const int columns_;
  const bool every_;
  std::int32_t* const drawn_;  // the row's record; rows it holds lie wholly in the image
  // The cells of the row from which ink below has not yet been held or written.
  int settled_;
  std::int32_t seen_ = 0;  // the records given since, or-ed: whether any holds ink below
  std::uint64_t rowBefore_ = CellRecord::kNoRevision;
  int deviceY_ = 0;
  int boxHeight_ = 0;
  int textY_ = 0;
  int scale_ = 0;
  const std::int32_t* quick_ = nullptr;
  int changedFrom_ = 0;
  int changedTo_ = 0;
  std::size_t i_ = 0;
  // The cell looked at: its unit, its record if the record holds it, and its stretch's end.
  char16_t unit_ = 0;
  std::int32_t* known_ = nullptr;
  std::size_t end_ = 0;
};

}  // namespace

struct ClientImage::State : Parts {
  using Parts::Parts;
};

ClientImage::ClientImage(GlyphRasterizer& rasterizer, double scale)
    : state_(std::make_unique<State>(rasterizer, scale)) {}

ClientImage::~ClientImage() = default;

void ClientImage::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  State& s = *state_;
  if (width == s.image.width && height == s.image.height) return;
  s.image.width = width;
  s.image.height = height;
  s.FitImage();
  s.image.Changed(s.image.ClientRect());
}

int ClientImage::Width() const {
  return state_->image.width;
}
int ClientImage::Height() const {
  return state_->image.height;
}
double ClientImage::Scale() const {
  return state_->image.scale;
}
PixelRect ClientImage::DeviceRect(const PixelRect& rect) const {
  return state_->image.Device(rect);
}
PixelRect ClientImage::DeviceCover(const PixelRect& rect) const {
  return state_->image.DeviceCover(rect);
}

void ClientImage::PrepareGlyphs() {
  state_->glyphs.Prepare();
}

bool ClientImage::GlyphsPrepared() const {
  return state_->glyphs.Prepared();
}

void ClientImage::SetCellGeometry(const CellGeometry& geometry) {
  State& s = *state_;
  s.pen.WritePending();
  const bool changed = s.cell != geometry;
  s.cell = geometry;
  const int gridWidth = s.image.gridWidth;
  const int gridHeight = s.image.gridHeight;
  s.FitImage();
  // A new image has forgotten its cells already.
  if (changed && gridWidth == s.image.gridWidth && gridHeight == s.image.gridHeight) {
    s.record.Reset(s.cell);
  }
}

void ClientImage::SetDrawEveryCell(bool every) {
  state_->drawEveryCell = every;
}

bool ClientImage::HoldsRow(int row, std::uint64_t revision) const {
  const State& s = *state_;
  return !s.drawEveryCell && s.record.HasRow(row) && revision != CellRecord::kNoRevision &&
         s.record.Revision(row) == revision;
}

std::span<const std::uint64_t> ClientImage::HeldRowRevisions() const {
  const State& s = *state_;
  if (s.drawEveryCell) return {};
  return s.record.Revisions();
}

void ClientImage::DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) {
  State& s = *state_;
  if (HoldsRow(row, revision)) return;
  CellRecord& record = s.record;
  const auto width = static_cast<std::size_t>(record.Columns());
  // A row whose drawing was spoilt, by ink held over it or anything else, is drawn whole: the
  // image still skips the cells it knows, and drops the ink held over the cells it draws.
  if (s.drawEveryCell || !record.HasRow(row) || codes.size() != width ||
      record.Revision(row) == CellRecord::kNoRevision) {
    DrawCells({0, row}, codes);
    if (record.HasRow(row) && !s.drawEveryCell && codes.size() == width) {
      record.Revision(row) = record.RowKnown(row) ? revision : CellRecord::kNoRevision;
    }
    return;
  }
  // A Backspace or a new bottom row changes a few cells of a long row: only the cells from the
  // first to the last the record does not show are drawn.
  const std::int32_t* drawn = record.Row(row);
  const std::size_t first = ShownFromStart(drawn, codes);
  if (first < width) {
    const std::size_t end = width - ShownFromEnd(drawn + first, codes.subspan(first));
    DrawCells({static_cast<int>(first), row}, codes.subspan(first, end - first));
    // Ink that left the run rightwards fell on cells that drawing every cell draws next, over
    // it: the rest of the row then goes too, the cells still known left alone. A row with a
    // cell unknown holds no revision, and a drawn one that is all known holds kDrawnSince.
    if (end < width && record.Revision(row) == CellRecord::kNoRevision) {
      DrawCells({static_cast<int>(end), row}, codes.subspan(end));
    }
  }
  // Drawing the row may have spoilt it, by ink from above or left of a cell: then it is held
  // at no revision and drawn again next time.
  std::uint64_t& held = record.Revision(row);
  if (held != CellRecord::kNoRevision) held = revision;
}

void ClientImage::DrawCells(CellPosition first, std::span<const std::int16_t> codes) {
  SetTextColor(TextColor::White);
  CellPass pass(*state_, first, codes);
  if (pass.AllShown()) return;
  pass.Begin();
  while (!pass.Done()) {
    pass.Look();
    if (pass.SkipShown() || pass.TakeReady() || pass.Stamp()) continue;
    pass.DrawApart();
  }
  pass.Finish();
}

void ClientImage::MoveRowsUp(GridSize grid, int rows) {
  State& s = *state_;
  DeviceImage& image = s.image;
  s.pen.WritePending();
  const int rowHeight = s.cell.height;
  const int shift = rows * rowHeight;
  const int width = std::min(grid.columns * s.cell.width, image.gridWidth);
  const int bottom = std::min(grid.rows * rowHeight, image.gridHeight);
  // The image's last row keeps what it showed, not the row below it that the image lacks.
  if (grid.rows * rowHeight > image.gridHeight) s.record.ForgetEveryRow();
  if (shift <= 0 || width <= 0 || shift >= bottom) return;
  if (s.record.UniformRows() && width == image.gridWidth && bottom == image.gridHeight) {
    s.record.TurnRing(image, rows);
    if (image.moveListener) {
      image.moveListener(PixelRect{0, 0, width, bottom}, shift);
    } else {
      image.ChangedInside(0, 0, width, bottom - shift);
    }
    return;
  }
  s.record.MoveUp(width / s.cell.width, bottom / rowHeight, rows);
  const auto bytes = static_cast<std::size_t>(image.Device(width));
  std::uint8_t* bits = image.Bits();
  const int deviceBottom = image.Device(bottom);
  // Row by row, as rows may differ in height by a device pixel: each takes the top of the row
  // below it, and a line it has over keeps what it showed until the cell is drawn again.
  for (int to = 0; to + shift < bottom; to += rowHeight) {
    const int from = to + shift;
    const int fromTop = image.Device(from);
    const int lines = std::min(std::min(image.Device(from + rowHeight), deviceBottom) - fromTop,
                               image.Device(to + rowHeight) - image.Device(to));
    for (int line = 0; line < lines; ++line)
      std::memcpy(image.Line(bits, image.Device(to) + line), image.Line(bits, fromTop + line),
                  bytes);
  }
  image.ChangedInside(0, 0, width, bottom - shift);
}

void ClientImage::FillBox(int left, int top, int width, int height) {
  ImagePen& pen = state_->pen;
  if (pen.HoldBox(left, top, width, height)) pen.ForgetUnderBox();
}

void ClientImage::FillClient() {
  State& s = *state_;
  s.pen.DropBox();  // filled over anyway
  s.ink.Drop();
  if (s.image.image.Null()) return;
  std::memset(s.image.Bits(), DeviceImage::kBlack,
              static_cast<std::size_t>(s.image.stride) * s.image.imageHeight);
  s.record.Reset(s.cell);
  // Every cell is now what a blank draws, a black box.
  if (s.glyphs.Get(u' ', TextColor::White).Empty()) s.record.FillWith(u' ');
  s.image.Changed(s.image.ClientRect());
}

void ClientImage::SetTextColor(TextColor color) {
  state_->pen.SetTextColor(color);
}

void ClientImage::DrawText(int x, int y, const std::u16string& text) {
  State& s = *state_;
  if (s.pen.HoldsBox()) {
    if (text.size() == 1 && s.pen.DrawOnHeldBox(x, y, text[0])) return;
    s.pen.WritePending();
  }
  if (s.image.imageWidth == 0 || s.image.imageHeight == 0 || text.empty()) return;
  s.pen.DrawGlyphs(x, y, text);
}

void ClientImage::SetChangeListener(std::function<void(const PixelRect&)> listener) {
  state_->image.listener = std::move(listener);
}

void ClientImage::SetMoveListener(std::function<void(const PixelRect&, int)> listener) {
  state_->image.moveListener = std::move(listener);
}

void ClientImage::ReportChange(const PixelRect& rect) const {
  state_->image.Changed(rect);
}

// Reading the image writes what is held first; the image then is what was drawn, so these
// stay const to their callers.
const GreyImage& ClientImage::Pixels() const {
  State& s = *state_;
  s.pen.WritePending();
  return s.image.image;
}

int ClientImage::RingTop() const {
  return state_->image.top;
}

const GreyImage& ClientImage::UnwoundPixels() const {
  State& s = *state_;
  s.pen.WritePending();
  s.image.Unwind();
  return s.image.image;
}

}  // namespace kalvoro
