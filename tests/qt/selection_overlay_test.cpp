// The selection drawn over the client image: inverted cells beneath the cursor block, the same in
// a painted window as in a picture.
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qt/client_canvas.h"
#include "qt/pixels.h"
#include "screen/board_grid.h"

namespace kalvoro {
namespace {

QRgb Inverted(QRgb pixel) {
  return pixel ^ 0x00ffffffu;
}

class SelectionOverlayTest : public ::testing::Test {
 protected:
  SelectionOverlayTest() {
    canvas.Resize(64, 42);
    canvas.SetCellGeometry({8, 14, 0, 1});
    const std::vector<std::int16_t> row(8, u'8');
    for (int r = 0; r < 3; ++r)
      canvas.DrawCells({0, r}, row);
    canvas.SetBorderLines(QLine(20, 0, 20, 41), QLine(0, 41, 63, 41));
    canvas.SetCursorBlockSize(8, 14);
    canvas.MoveCursorBlock(56, 28);  // outside the selection unless said
    plain = canvas.Picture();
    canvas.SetChangeListener([this](const QRect& rect) { changes.push_back(rect); });
  }
  void Select(std::vector<PixelRect> blocks) { canvas.SetSelectionBlocks(blocks); }
  QImage Painted() const {
    QImage image(64, 42, QImage::Format_RGB32);
    QPainter painter(&image);
    canvas.Paint(painter, QRect(0, 0, 64, 42));
    return image;
  }

  ClientCanvas canvas;
  QImage plain;  // the cells, the lines and the cursor block, nothing selected
  std::vector<QRect> changes;
};

TEST_F(SelectionOverlayTest, SelectedCellsAndTheLinesOverThemAreInverted) {
  Select({{8, 0, 56, 14}, {0, 14, 16, 14}});
  const QImage picture = canvas.Picture();
  const QRegion selected = QRegion(8, 0, 56, 14) + QRegion(0, 14, 16, 14);
  for (int y = 0; y < 42; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb expected =
          selected.contains(QPoint(x, y)) ? Inverted(plain.pixel(x, y)) : plain.pixel(x, y);
      ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
    }
  }
  // Line1 runs through the first block: it shows inverted there, not drawn over it.
  EXPECT_EQ(picture.pixel(20, 5), Inverted(ClientCanvas::BorderLineColor().rgb()));
  EXPECT_TRUE(Differences(Painted(), picture).empty());
  // The image itself holds only the cells.
  Select({});
  EXPECT_TRUE(Differences(canvas.Picture(), plain).empty());
}

TEST_F(SelectionOverlayTest, TheCursorBlockInvertsTheSelectionAgain) {
  canvas.MoveCursorBlock(8, 0);
  const QImage cursorOnly = canvas.Picture();
  Select({{0, 0, 64, 14}});
  const QImage picture = canvas.Picture();
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Over the whole row the picture is the one without a selection, inverted: under the
      // block the cells look as with neither, so the block still shows.
      const QRgb expected = Inverted(cursorOnly.pixel(x, y));
      ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_NE(picture.pixel(9, 7), picture.pixel(17, 7));
  EXPECT_TRUE(Differences(Painted(), picture).empty());
}

TEST_F(SelectionOverlayTest, AChangeRepaintsTheOldBlocksAndTheNew) {
  Select({{0, 0, 16, 14}});
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(0, 0, 16, 14)}));
  changes.clear();
  Select({{0, 0, 16, 14}});  // the same: nothing to repaint
  EXPECT_TRUE(changes.empty());
  Select({{8, 14, 8, 14}});
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(0, 0, 16, 14), QRect(8, 14, 8, 14)}));
  changes.clear();
  Select({});
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(8, 14, 8, 14)}));
  EXPECT_TRUE(Differences(canvas.Picture(), plain).empty());
}

}  // namespace
}  // namespace kalvoro
