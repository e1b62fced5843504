// The calculator window's client area as Qt draws it: a persistent client image that all cell
// drawing goes into, and the elements drawn above it (the two border lines, the inverted
// selection and the inverting cursor block). The window and the headless host share it, so a
// picture of either is the same.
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

  // `devicePixelRatio` > 1 gives a crisp image on a high-dpi screen; `logicalDpi` sizes the font
  // as a screen of that resolution does (96 where there is no screen).
  explicit ClientCanvas(qreal devicePixelRatio = 1.0, qreal logicalDpi = 96.0);
  ~ClientCanvas();
  ClientCanvas(const ClientCanvas&) = delete;
  ClientCanvas& operator=(const ClientCanvas&) = delete;

  // Grows or shrinks the image to the client size in pixels. What was drawn stays where it is;
  // new area is black.
  void Resize(int width, int height);
  int Width() const;
  int Height() const;

  // --- Drawing cells into the image, as CellCanvas describes. ---
  void SetCellGeometry(const CellGeometry& geometry);
  // Each cell is FillBox over the cell and then its glyph, white, at the text offset.
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes);
  void MoveRowsUp(GridSize grid, int rows);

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
  // just that part.
  void SetChangeListener(std::function<void(const QRect&)> listener);

  // The image alone, without the elements above it.
  const QImage& Image() const;
  // Paints the image and the elements above it, as the window shows them.
  void Paint(QPainter& painter, const QRect& clip) const;
  // The same as a picture of the client area, in client pixels times the device pixel ratio.
  QImage Picture() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kalvoro
