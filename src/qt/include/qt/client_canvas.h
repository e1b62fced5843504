// The calculator window's client area as Qt draws it: a persistent client image that all cell
// drawing goes into, and the elements drawn above it (the two border lines, the inverted
// selection and the inverting cursor block). The window and the headless host share it, so a
// picture of either is the same.
//
// Coordinates are client pixels; the image is in device pixels, a client pixel being
// `devicePixelRatio` of them, whole or not. Client x maps to device round(x * ratio), so cells
// tile the device pixels without gaps or overlaps, though two cells may differ by one pixel.
// The image holds only the cells that fit the client: what lies right of and below them, the
// margin the border lines mark off, is never drawn into and always shows black.
#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qt/glyph_cache.h"
#include "screen/window_host.h"

class QPainter;

namespace kalvoro {

class ClientCanvas {
 public:
  // The colour of Line1 and Line2, a light grey.
  static QColor BorderLineColor();

  // `devicePixelRatio`, from 1 to 3, is the screen's: glyphs are rendered at that resolution.
  explicit ClientCanvas(qreal devicePixelRatio = 1.0);
  ~ClientCanvas();
  ClientCanvas(const ClientCanvas&) = delete;
  ClientCanvas& operator=(const ClientCanvas&) = delete;

  // Sets the client size in pixels. The image then covers the cells that fit it, counted as the
  // calculator counts its grid (the whole client until the cell geometry is known). What was
  // drawn stays where it is inside it; new area is black, and what falls outside is dropped.
  void Resize(int width, int height);
  // Loads the font for the glyphs now rather than at the first one drawn.
  void PrepareGlyphs() const;
  bool GlyphsPrepared() const;
  int Width() const;
  int Height() const;
  qreal DevicePixelRatio() const;
  // A client rectangle in device pixels.
  QRect DeviceRect(const QRect& rect) const;

  // --- Drawing cells into the image, as CellCanvas describes. ---
  // Sizes the image to the cells as Resize does.
  void SetCellGeometry(const CellGeometry& geometry);
  // Each cell is FillBox over the cell and then its glyph, white, at the text offset. A cell
  // whose pixels are still the drawing of the same code is left as it is: drawing it again
  // would change no pixel, and it reports no change.
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes);
  // Draws every cell DrawCells is given, unchanged or not: the reference the skipping is
  // compared with.
  void SetDrawEveryCell(bool every);
  void MoveRowsUp(GridSize grid, int rows);
  // As CellCanvas describes: a row's moves on whatever made the pixels of one of its cells
  // unknown. None while every cell is drawn.
  std::span<const std::uint64_t> RowDrawingEpochs() const;

  // --- Drawing into the image, in client pixels. Boxes always come out black. ---
  void FillBox(int left, int top, int width, int height);
  void FillClient();
  void SetTextColor(TextColor color);
  void DrawText(int x, int y, const std::u16string& text);

  // --- Elements above the image. ---
  void SetBorderLines(QLine line1, QLine line2);
  void SetBorderLines(const BorderLines& lines);
  void SetCursorBlockSize(int width, int height);
  void MoveCursorBlock(int left, int top);
  void SetCursorBlockVisible(bool visible);
  bool CursorBlockVisible() const;
  QRect CursorBlockRect() const;
  // The selection's blocks, which do not overlap; they invert what lies under them, lines
  // included, and the cursor block inverts them again.
  void SetSelectionBlocks(std::span<const PixelRect> blocks);
  const std::vector<QRect>& SelectionBlocks() const;

  // Called with the client rectangle that changed, image or overlay, so a window can repaint
  // just that part: a cell drawn, the moved rows, a cursor block's old and new place. An
  // overlay added later reports its old and new extent the same way.
  void SetChangeListener(std::function<void(const QRect&)> listener);
  // Called in place of the change listener when rows move up whole device lines over the whole
  // image: the client rectangle moved and by how many client pixels, so a window can move the
  // pixels it shows the same way. The last `shift` pixels of it keep what they showed.
  void SetMoveListener(std::function<void(const QRect& area, int shift)> listener);

  // The image alone, without the elements above it: the cells from the top-left, in device
  // pixels, one grey byte each.
  const QImage& Image() const;
  // Paints the client rectangle `clip` as the window shows it: the image where it is, black
  // elsewhere, and the elements above. The painter's device pixels are taken to be the
  // canvas's, and are painted one for one.
  void Paint(QPainter& painter, const QRect& clip) const;
  // The same for the whole client, in device pixels.
  QImage Picture() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kalvoro
