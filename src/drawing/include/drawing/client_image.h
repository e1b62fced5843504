// The calculator's client image as every front end draws it: which cells need drawing, the one
// record of what the image shows, glyph tiles, ink that leaves its cell, and the scroll ring.
//
// Coordinates are client pixels; the image is in device pixels, a client pixel being `scale`
// of them, whole or not. Client x maps to device round(x * scale), so cells tile the device
// pixels without gaps or overlaps, though two cells may differ by one pixel. The image holds
// only the cells that fit the client: what lies right of and below them, the margin the border
// lines mark off, is never drawn into and always shows black.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "drawing/glyph.h"
#include "drawing/glyph_rasterizer.h"
#include "drawing/grey_image.h"
#include "screen/window_host.h"

namespace kalvoro {

class ClientImage {
 public:
  // `scale`, from 1 to 3, is the screen's device pixel ratio; `rasterizer` renders glyphs at it
  // and outlives the image.
  ClientImage(GlyphRasterizer& rasterizer, double scale);
  ~ClientImage();
  ClientImage(const ClientImage&) = delete;
  ClientImage& operator=(const ClientImage&) = delete;

  // Sets the client size in pixels. The image then covers the cells that fit it, counted as the
  // calculator counts its grid (the whole client until the cell geometry is known). What was
  // drawn stays where it is inside it; new area is black, and what falls outside is dropped.
  void Resize(int width, int height);
  void PrepareGlyphs();
  bool GlyphsPrepared() const;
  int Width() const;
  int Height() const;
  double Scale() const;
  // A client rectangle in device pixels, as boxes are drawn.
  PixelRect DeviceRect(const PixelRect& rect) const;
  // The device pixels that touch a client rectangle, for painting all a repaint may ask for.
  PixelRect DeviceCover(const PixelRect& rect) const;

  // --- Drawing cells, as CellCanvas describes. ---
  void SetCellGeometry(const CellGeometry& geometry);
  // Each cell is FillBox over the cell and then its glyph, white, at the text offset. A cell
  // whose pixels are still the drawing of the same code is left as it is: drawing it again
  // would change no pixel, and it reports no change.
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes);
  // Whether the image shows row `row` as the board's row of that revision, so that drawing it
  // would change nothing. Never while every cell is drawn.
  bool HoldsRow(int row, std::uint64_t revision) const;
  // The revision each row is held at, from the top, as CellCanvas::HeldRowRevisions describes;
  // none while every cell is drawn.
  std::span<const std::uint64_t> HeldRowRevisions() const;
  // Brings a row to `codes`, the board's row of `revision`: only the cells from the first to
  // the last the record does not show as their codes, and the rest of the row when drawing
  // those spoilt it. The row is then held at that revision if all its cells are known.
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes);
  // Draws every cell it is given, unchanged or not, and holds no row: the reference the
  // skipping is compared with.
  void SetDrawEveryCell(bool every);
  void MoveRowsUp(GridSize grid, int rows);

  // --- Drawing into the image, in client pixels. Boxes always come out black. ---
  void FillBox(int left, int top, int width, int height);
  void FillClient();
  void SetTextColor(TextColor color);
  void DrawText(int x, int y, const std::u16string& text);

  // Called with the client rectangle that changed, so a window can repaint just that part: a
  // cell drawn, the moved rows.
  void SetChangeListener(std::function<void(const PixelRect&)> listener);
  // Called in place of the change listener when rows move up whole device lines over the whole
  // image: the client rectangle moved and by how many client pixels, so a window can move the
  // pixels it shows the same way. The last `shift` pixels of it keep what they showed.
  void SetMoveListener(std::function<void(const PixelRect& area, int shift)> listener);
  // Reports a changed client rectangle to the change listener, clipped to the client: for the
  // elements a front end draws above the image.
  void ReportChange(const PixelRect& rect) const;

  // The pixels, everything drawn so far written. Their lines are a ring: device line y of the
  // image is buffer line (RingTop() + y) % height.
  const GreyImage& Pixels() const;
  int RingTop() const;
  // The same with the ring unwound, line 0 at the top: for tests and benchmarks, since the
  // rotation costs more than a scroll.
  const GreyImage& UnwoundPixels() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kalvoro
