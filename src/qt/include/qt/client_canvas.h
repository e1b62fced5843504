// Puts the drawing layer's client image and overlays on a Qt screen: the image wrapped in a
// QImage without a copy and painted, and where the border lines, the selection and the cursor
// block lie, the picture the overlays compose. The window and the headless host share it, so a
// picture of either is the same.
//
// Coordinates are client pixels; the image is in device pixels, `devicePixelRatio` of them a
// client pixel, as ClientImage lays them out.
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

#include "drawing/client_image.h"
#include "drawing/overlays.h"
#include "qt/font_glyph_rasterizer.h"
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

  // As ClientImage does.
  void Resize(int width, int height);
  // Loads the font for the glyphs now rather than at the first one drawn.
  void PrepareGlyphs() const;
  bool GlyphsPrepared() const;
  int Width() const;
  int Height() const;
  qreal DevicePixelRatio() const;
  // A client rectangle in device pixels.
  QRect DeviceRect(const QRect& rect) const;

  // --- Drawing cells into the image, as ClientImage does. ---
  void SetCellGeometry(const CellGeometry& geometry);
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes);
  std::span<const std::uint64_t> HeldRowRevisions() const;
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes);
  void SetDrawEveryCell(bool every);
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
  // just that part: a cell drawn, the moved rows, a cursor block's old and new place. An
  // overlay added later reports its old and new extent the same way.
  void SetChangeListener(std::function<void(const QRect&)> listener);
  // Called in place of the change listener when rows move up whole device lines over the whole
  // image: the client rectangle moved and by how many client pixels, so a window can move the
  // pixels it shows the same way. The last `shift` pixels of it keep what they showed.
  void SetMoveListener(std::function<void(const QRect& area, int shift)> listener);

  // A copy of the image alone, without the elements above it: the cells from the top-left, in
  // device pixels, one grey byte each.
  QImage Image() const;
  // The drawing layer's image, for code that reads it without Qt.
  const ClientImage& Cells() const;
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
