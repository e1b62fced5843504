#include "qt/client_canvas.h"

#include <QPainter>

#include <gtest/gtest.h>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "qt/headless_host.h"
#include "qt/pixels.h"
#include "screen/board_grid.h"
#include "state/settings_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kalvoro {
namespace {

constexpr QRgb kBlack = 0xff000000u;

QRect Bounds(const std::vector<QPoint>& points) {
  QRect bounds;
  for (const QPoint& p : points)
    bounds |= QRect(p, QSize(1, 1));
  return bounds;
}

class ClientCanvasTest : public ::testing::Test {
 protected:
  ClientCanvasTest() {
    canvas.Resize(178, 186);
    canvas.SetChangeListener([this](const QRect& rect) { changes.push_back(rect); });
  }

  // Leaves no pixel of `area` black, whatever the font, by drawing a glyph at every offset that
  // can reach it: a glyph's ink lies inside the 8 x 14 cell below its text position.
  void Cover(const QRect& area) {
    canvas.SetTextColor(TextColor::White);
    for (int y = area.top() - 13; y <= area.bottom(); ++y) {
      for (int x = area.left() - 7; x <= area.right(); ++x)
        canvas.DrawText(x, y, u"M");
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        ASSERT_FALSE(IsBlack(canvas.Image().pixel(x, y))) << x << "," << y;
      }
    }
    changes.clear();
  }

  ClientCanvas canvas;
  std::vector<QRect> changes;
};

TEST_F(ClientCanvasTest, StartsBlackAndKeepsItsDrawingWhenResized) {
  ASSERT_EQ(canvas.Image().size(), QSize(178, 186));
  for (int y = 0; y < 186; ++y) {
    for (int x = 0; x < 178; ++x)
      ASSERT_EQ(canvas.Image().pixel(x, y), kBlack);
  }

  canvas.SetTextColor(TextColor::White);
  canvas.DrawText(8, 15, u"A");
  const QImage drawn = canvas.Image().copy(0, 0, 100, 100);
  canvas.Resize(300, 250);
  EXPECT_EQ(canvas.Width(), 300);
  EXPECT_EQ(canvas.Height(), 250);
  EXPECT_TRUE(Differences(canvas.Image().copy(0, 0, 100, 100), drawn).empty());
  for (int y = 186; y < 250; ++y) {
    for (int x = 0; x < 300; ++x)
      ASSERT_EQ(canvas.Image().pixel(x, y), kBlack);
  }
  canvas.Resize(100, 100);
  EXPECT_TRUE(Differences(canvas.Image(), drawn).empty());
}

TEST_F(ClientCanvasTest, FillBoxBlackensExactlyItsBox) {
  const QRect area(0, 0, 40, 50);
  Cover(area);
  canvas.FillBox(8, 14, 8, 14);
  const QRect box(8, 14, 8, 14);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      EXPECT_EQ(IsBlack(canvas.Image().pixel(x, y)), box.contains(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(changes, std::vector<QRect>{box});
}

TEST_F(ClientCanvasTest, TextDrawsOnlyItsInkInTheTextColour) {
  canvas.SetTextColor(TextColor::White);
  const QImage before = canvas.Image().copy();
  canvas.DrawText(8, 15, u"A");
  const std::vector<QPoint> ink = Differences(before, canvas.Image());
  ASSERT_FALSE(ink.empty());
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].contains(Bounds(ink)));

  // Black text over white changes the same pixels, and nothing around them.
  canvas.FillClient();
  Cover(QRect(0, 0, 40, 50));
  const QImage covered = canvas.Image().copy();
  canvas.SetTextColor(TextColor::Black);
  canvas.DrawText(8, 15, u"A");
  const std::vector<QPoint> blackened = Differences(covered, canvas.Image());
  EXPECT_EQ(blackened, ink);
  for (const QPoint& p : blackened)
    EXPECT_TRUE(IsBlack(canvas.Image().pixel(p)));
}

// A box and the glyph drawn into it straight away go into the image in one step; that must
// give the same pixels as the box written first, whether the glyph fits the box or not.
TEST_F(ClientCanvasTest, ACellDrawnInOneGoLooksAsBoxThenGlyph) {
  ClientCanvas apart;
  apart.Resize(178, 186);
  for (ClientCanvas* c : {&canvas, &apart}) {
    c->SetTextColor(TextColor::White);
    for (int y = -13; y < 60; ++y) {
      for (int x = -7; x < 80; ++x)
        c->DrawText(x, y, u"M");
    }
  }
  const std::u16string cells = u"Ag_ 日|\x2588";
  int x = 0;
  for (TextColor color : {TextColor::White, TextColor::Black}) {
    for (char16_t unit : cells) {
      const std::u16string text(1, unit);
      canvas.SetTextColor(color);
      canvas.FillBox(x, 14, 8, 14);
      canvas.DrawText(x, 15, text);
      apart.SetTextColor(color);
      apart.FillBox(x, 14, 8, 14);
      (void)apart.Image();  // the box is in the image before the glyph comes
      apart.DrawText(x, 15, text);
      x += 8;
    }
  }
  EXPECT_TRUE(Differences(canvas.Picture(), apart.Picture()).empty());

  // A box alone shows as soon as anything looks, painting included.
  canvas.FillBox(0, 0, 8, 14);
  QImage window(178, 186, QImage::Format_RGB32);
  window.fill(Qt::white);
  {
    QPainter painter(&window);
    canvas.Paint(painter, QRect(0, 0, 8, 14));
  }
  for (int y = 0; y < 14; ++y) {
    for (int x2 = 0; x2 < 8; ++x2)
      EXPECT_TRUE(IsBlack(window.pixel(x2, y)));
  }
}

// A cell drawn by position is the box and the white glyph at the text offset drawn by pixel.
TEST_F(ClientCanvasTest, CellsDrawAsTheirBoxAndWhiteGlyph) {
  ClientCanvas byPixel;
  byPixel.Resize(178, 186);
  for (ClientCanvas* c : {&canvas, &byPixel}) {
    c->SetCellGeometry({8, 14, 0, 1});
    c->SetTextColor(TextColor::White);
    for (int y = -13; y < 60; ++y) {
      for (int x = -7; x < 178; ++x)
        c->DrawText(x, y, u"M");
    }
  }
  const std::vector<std::int16_t> codes = {u'A', u'g', u'_', 9, 0x65e5, u'|', 0};
  canvas.SetTextColor(TextColor::Black);  // cells are white whatever the colour was
  canvas.DrawCells({2, 1}, codes);
  byPixel.SetTextColor(TextColor::White);
  int x = 16;
  for (const std::int16_t code : codes) {
    byPixel.FillBox(x, 14, 8, 14);
    byPixel.DrawText(x, 15, std::u16string(1, static_cast<char16_t>(code)));
    x += 8;
  }
  EXPECT_TRUE(Differences(canvas.Picture(), byPixel.Picture()).empty());
}

TEST_F(ClientCanvasTest, AMarkerAndABlankDrawAsABlackCell) {
  canvas.SetCellGeometry({8, 14, 0, 1});
  Cover(QRect(0, 0, 40, 30));
  const std::int16_t codes[] = {kLineEndMarker, kBlank};
  canvas.DrawCells({1, 1}, codes);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inCells = x >= 8 && x < 24 && y >= 14 && y < 28;
      EXPECT_EQ(IsBlack(canvas.Image().pixel(x, y)), inCells) << x << "," << y;
    }
  }
}

TEST_F(ClientCanvasTest, ACellReportsItsBox) {
  canvas.SetTextColor(TextColor::White);
  canvas.FillBox(8, 14, 8, 14);
  canvas.DrawText(8, 15, u"A");
  EXPECT_EQ(changes, std::vector<QRect>{QRect(8, 14, 8, 14)});
}

TEST_F(ClientCanvasTest, ABlankDrawsAndReportsNothing) {
  Cover(QRect(0, 0, 20, 20));
  const QImage before = canvas.Image().copy();
  for (TextColor color : {TextColor::White, TextColor::Black}) {
    canvas.SetTextColor(color);
    canvas.DrawText(0, 1, u" ");
    canvas.DrawText(4, 3, u"   ");
  }
  EXPECT_TRUE(Differences(before, canvas.Image()).empty());
  EXPECT_TRUE(changes.empty());
}

TEST_F(ClientCanvasTest, TextOfSeveralCharactersPutsThemSideBySide) {
  const QImage blank = canvas.Image().copy();
  canvas.SetTextColor(TextColor::White);
  canvas.DrawText(0, 1, u"i");
  const std::vector<QPoint> one = Differences(blank, canvas.Image());
  canvas.FillClient();
  canvas.DrawText(0, 1, u"ii");
  const std::vector<QPoint> two = Differences(blank, canvas.Image());
  EXPECT_EQ(two.size(), 2 * one.size());
  EXPECT_EQ(Bounds(two).left(), Bounds(one).left());
  EXPECT_GT(Bounds(two).right(), Bounds(one).right());
}

TEST_F(ClientCanvasTest, BorderLinesLieAboveTheImageWithBothEndsIncluded) {
  canvas.SetBorderLines(QLine(176, 0, 176, 182), QLine(0, 182, 176, 182));
  const QImage picture = canvas.Picture();
  for (int y = 0; y < 186; ++y) {
    for (int x = 0; x < 178; ++x) {
      const bool onLine = (x == 176 && y <= 182) || (y == 182 && x <= 176);
      ASSERT_EQ(IsBorderGrey(picture.pixel(x, y)), onLine) << x << "," << y;
      ASSERT_EQ(canvas.Image().pixel(x, y), kBlack) << x << "," << y;
    }
  }
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(176, 0, 1, 183), QRect(0, 182, 177, 1)}));

  // Moving them repaints where they were and where they are.
  changes.clear();
  canvas.SetBorderLines(QLine(168, 0, 168, 182), QLine(0, 182, 168, 182));
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(176, 0, 1, 183), QRect(0, 182, 177, 1),
                                         QRect(168, 0, 1, 183), QRect(0, 182, 169, 1)}));
  EXPECT_FALSE(IsBorderGrey(canvas.Picture().pixel(176, 10)));
}

TEST_F(ClientCanvasTest, CursorBlockInvertsItsCellAndLeavesTheImageAlone) {
  canvas.SetCursorBlockSize(8, 14);
  canvas.MoveCursorBlock(8, 14);
  canvas.SetTextColor(TextColor::White);
  canvas.DrawText(8, 15, u"A");
  const QImage image = canvas.Image().copy();

  const QImage shown = canvas.Picture();
  const QRect block(8, 14, 8, 14);
  for (int y = 0; y < 186; ++y) {
    for (int x = 0; x < 178; ++x) {
      const QRgb expected =
          block.contains(x, y) ? (image.pixel(x, y) ^ 0x00ffffffu) : image.pixel(x, y);
      ASSERT_EQ(shown.pixel(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(Differences(canvas.Image(), image).empty());

  canvas.SetCursorBlockVisible(false);
  EXPECT_TRUE(Differences(canvas.Picture(), image).empty());
  canvas.SetCursorBlockVisible(true);
  canvas.MoveCursorBlock(16, 14);
  const std::vector<QPoint> moved = Differences(canvas.Picture(), image);
  EXPECT_EQ(Bounds(moved), QRect(16, 14, 8, 14));
  EXPECT_EQ(moved.size(), 8u * 14u);
}

TEST_F(ClientCanvasTest, CursorChangesReportWhereTheBlockWasAndIs) {
  canvas.SetCursorBlockSize(8, 14);
  changes.clear();
  canvas.MoveCursorBlock(8, 14);
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(0, 0, 8, 14), QRect(8, 14, 8, 14)}));

  changes.clear();
  canvas.SetCursorBlockVisible(false);
  canvas.MoveCursorBlock(16, 28);  // hidden: nothing to repaint
  canvas.SetCursorBlockVisible(false);
  EXPECT_EQ(changes, std::vector<QRect>{QRect(8, 14, 8, 14)});
  EXPECT_EQ(canvas.CursorBlockRect(), QRect(16, 28, 8, 14));
  EXPECT_FALSE(canvas.CursorBlockVisible());

  changes.clear();
  canvas.SetCursorBlockVisible(true);
  EXPECT_EQ(changes, std::vector<QRect>{QRect(16, 28, 8, 14)});
}

TEST_F(ClientCanvasTest, DrawingBeyondTheClientIsClipped) {
  Cover(QRect(0, 0, 10, 10));
  canvas.FillBox(-4, -4, 10, 10);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(IsBlack(canvas.Image().pixel(x, y)), x < 6 && y < 6) << x << "," << y;
    }
  }
  canvas.FillBox(178, 0, 8, 14);
  canvas.FillBox(0, -20, 8, 14);
  canvas.SetTextColor(TextColor::White);
  canvas.DrawText(-3, -5, u"W");
  canvas.DrawText(174, 180, u"W日本");
  canvas.DrawText(1000, 1000, u"W");
  for (const QRect& r : changes)
    EXPECT_TRUE(QRect(0, 0, 178, 186).contains(r)) << r.x();

  // An empty client takes drawing without complaint.
  canvas.Resize(0, 0);
  canvas.FillBox(0, 0, 8, 14);
  canvas.DrawText(0, 1, u"A");
  canvas.FillClient();
  EXPECT_TRUE(canvas.Picture().isNull());
}

TEST_F(ClientCanvasTest, PaintingShowsThePicture) {
  canvas.SetBorderLines(QLine(176, 0, 176, 182), QLine(0, 182, 176, 182));
  canvas.SetCursorBlockSize(8, 14);
  canvas.SetTextColor(TextColor::White);
  canvas.DrawText(0, 1, u"Z");

  // A window larger than the image: the rest is black.
  QImage window(200, 200, QImage::Format_RGB32);
  window.fill(Qt::red);
  {
    QPainter painter(&window);
    canvas.Paint(painter, QRect(0, 0, 100, 200));
    canvas.Paint(painter, QRect(100, 0, 100, 200));
  }
  const QImage picture = canvas.Picture();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const QRgb expected = x < 178 && y < 186 ? picture.pixel(x, y) : kBlack;
      ASSERT_EQ(window.pixel(x, y), expected) << x << "," << y;
    }
  }
}

// A high-dpi screen gets an image of twice the pixels, every element drawn at that scale.
TEST(ClientCanvasScaleTest, DrawsAtTheDevicePixelRatio) {
  ClientCanvas canvas(2.0);
  canvas.Resize(178, 186);
  EXPECT_EQ(canvas.Width(), 178);
  EXPECT_EQ(canvas.Image().size(), QSize(356, 372));
  EXPECT_EQ(canvas.Image().devicePixelRatio(), 2.0);

  canvas.SetTextColor(TextColor::White);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x)
      canvas.DrawText(x - 7, y - 13, u"M");
  }
  canvas.FillBox(8, 14, 8, 14);
  canvas.SetBorderLines(QLine(176, 0, 176, 182), QLine(0, 182, 176, 182));
  canvas.SetCursorBlockVisible(false);
  const QImage picture = canvas.Picture();
  ASSERT_EQ(picture.size(), QSize(356, 372));
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool inBox = x >= 16 && x < 32 && y >= 28 && y < 56;
      ASSERT_EQ(IsBlack(picture.pixel(x, y)), inBox) << x << "," << y;
    }
  }
  for (int y = 0; y < 372; ++y) {
    EXPECT_EQ(IsBorderGrey(picture.pixel(352, y)), y < 366) << y;
    EXPECT_EQ(IsBorderGrey(picture.pixel(353, y)), y < 366) << y;
    EXPECT_FALSE(IsBorderGrey(picture.pixel(354, y))) << y;
  }
}

// A screen's ratio beyond the supported ones draws at the nearest: above 3 at 3, below 1 at 1.
TEST(ClientCanvasScaleTest, ARatioOutOfRangeDrawsAtTheNearestSupported) {
  const struct {
    double asked;
    double drawn;
  } cases[] = {{4.0, 3.0}, {3.25, 3.0}, {0.5, 1.0}, {0.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    ClientCanvas canvas(c.asked);
    canvas.Resize(178, 186);
    EXPECT_EQ(canvas.DevicePixelRatio(), c.drawn);
    const QImage picture = canvas.Picture();
    EXPECT_EQ(picture.devicePixelRatio(), c.drawn);
    EXPECT_EQ(picture.size(), QSize(178, 186) * c.drawn);
  }
}

// Where a client edge lands in device pixels at a ratio: the nearest device pixel.
int DeviceEdge(int client, double scale) {
  return static_cast<int>(std::lround(client * scale));
}

// The cell column (or row) of size `cell` whose device span holds device pixel `d`.
int CellAt(int d, int cell, double scale) {
  int c = 0;
  while (DeviceEdge((c + 1) * cell, scale) <= d)
    ++c;
  return c;
}

class ScaledCanvasTable : public ::testing::TestWithParam<double> {};

// Every cell maps to whole device pixels from round(edge * ratio) to the next edge's: cells
// erased on a checkerboard over a grid full of ink show it with no pixel of gap or overlap.
TEST_P(ScaledCanvasTable, CellsTileTheDevicePixelsExactly) {
  const double scale = GetParam();
  ClientCanvas canvas(scale);
  canvas.SetCellGeometry({8, 14, 0, 1});
  canvas.Resize(13 * 8 + 5, 11 * 14 + 3);  // a margin too
  const QImage& image = canvas.Image();
  ASSERT_EQ(image.size(), QSize(DeviceEdge(13 * 8, scale), DeviceEdge(11 * 14, scale)));

  canvas.SetTextColor(TextColor::White);
  for (int y = -14; y < 11 * 14; ++y) {
    for (int x = -16; x < 13 * 8; ++x)
      canvas.DrawText(x, y, u"\x2588");
  }
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      ASSERT_FALSE(IsBlack(canvas.Image().pixel(x, y))) << x << "," << y;
  }
  const std::int16_t blank[] = {u' '};
  for (int row = 0; row < 11; ++row) {
    for (int column = row % 2; column < 13; column += 2)
      canvas.DrawCells({column, row}, blank);
  }
  for (int y = 0; y < image.height(); ++y) {
    const int row = CellAt(y, 14, scale);
    for (int x = 0; x < image.width(); ++x) {
      const bool erased = (CellAt(x, 8, scale) + row) % 2 == 0;
      ASSERT_EQ(IsBlack(canvas.Image().pixel(x, y)), erased) << x << "," << y;
    }
  }
  EXPECT_EQ(canvas.DeviceRect(QRect(8, 14, 8, 14)),
            QRect(QPoint(DeviceEdge(8, scale), DeviceEdge(14, scale)),
                  QPoint(DeviceEdge(16, scale) - 1, DeviceEdge(28, scale) - 1)));
}

// Painting into a window's backing store of the same ratio puts down the picture's device
// pixels one for one: nothing is stretched, and parts painted apart meet without a seam.
TEST_P(ScaledCanvasTable, PaintingAtTheRatioGivesThePicture) {
  const double scale = GetParam();
  ClientCanvas canvas(scale);
  canvas.SetCellGeometry({8, 14, 0, 1});
  canvas.Resize(178, 186);
  const std::int16_t text[] = {u'e', u'*', u'8', u'g', 0x65e5, u'|'};
  for (int row = 0; row < 13; row += 3)
    canvas.DrawCells({row % 5, row}, text);
  canvas.SetBorderLines(QLine(176, 0, 176, 182), QLine(0, 182, 176, 182));
  canvas.SetCursorBlockSize(8, 14);
  canvas.MoveCursorBlock(168, 168);  // over both lines' corner
  const QImage picture = canvas.Picture();
  ASSERT_EQ(picture.size(), QSize(DeviceEdge(178, scale), DeviceEdge(186, scale)));

  QImage window(picture.size(), QImage::Format_RGB32);
  window.setDevicePixelRatio(scale);
  window.fill(Qt::red);
  {
    QPainter painter(&window);
    for (int y = 0; y < 186; y += 31) {
      for (int x = 0; x < 178; x += 23)
        canvas.Paint(painter, QRect(x, y, 23, 31));
    }
  }
  window.setDevicePixelRatio(1);
  QImage expected = picture;
  expected.setDevicePixelRatio(1);
  EXPECT_TRUE(Differences(window, expected).empty());
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScaledCanvasTable, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0));

struct ShrinkCase {
  double scale;
  int width;
  int height;
};

class MarginAfterResizeTable : public ::testing::TestWithParam<ShrinkCase> {};

// A row of 8s fills a 400-pixel client; shrinking it by less than a cell drops the last
// column, and nothing of that column's glyphs may stay right of Line1 or below Line2.
TEST_P(MarginAfterResizeTable, TheMarginIsBlackAfterEveryResize) {
  const ShrinkCase& c = GetParam();
  HeadlessWindowHost host(400, 100, c.scale);
  NullDebugWindowHost debug;
  MemorySettingsStore settings;
  Calculator calc(host, debug, settings);
  calc.Load();
  for (int i = 0; i < 50 * 6; ++i)
    calc.KeyPress(u'8');
  calc.TimerTick();  // the cursor block shows
  // The second size keeps the grid, so nothing is drawn again.
  for (const QSize size : {QSize(c.width, c.height), QSize(c.width - 1, c.height - 1)}) {
    host.SetClientSize(size.width(), size.height());
    calc.Resize();
    const int lineX = size.width() / 8 * 8;
    const int lineY = size.height() / 14 * 14;
    const QImage picture = host.Picture();
    ASSERT_EQ(picture.size(),
              QSize(DeviceEdge(size.width(), c.scale), DeviceEdge(size.height(), c.scale)));
    int grey = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const bool beyondLine1 = x >= DeviceEdge(lineX + 1, c.scale);
        const bool belowLine2 = y >= DeviceEdge(lineY + 1, c.scale);
        if (beyondLine1 || belowLine2) {
          ASSERT_EQ(picture.pixel(x, y), kBlack) << x << "," << y << " at " << size.width();
        }
        grey += IsBorderGrey(picture.pixel(x, y)) ? 1 : 0;
      }
    }
    EXPECT_GT(grey, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Shrinks, MarginAfterResizeTable,
                         ::testing::Values(ShrinkCase{1, 397, 100}, ShrinkCase{1, 399, 97},
                                           ShrinkCase{1.25, 397, 100}, ShrinkCase{1.5, 397, 95},
                                           ShrinkCase{2, 394, 99}, ShrinkCase{3, 395, 90}));

// Scrolling turns the image's lines as a ring. Whatever the ring's turn, every way of looking
// at the canvas must see what a canvas shows that drew the same cells where they now are and
// never scrolled. Glyphs that reach below their cell ("g", "|") are among the codes.
class ScrolledCanvasTable : public ::testing::TestWithParam<double> {
 protected:
  static constexpr int kWidth = 178;
  static constexpr int kHeight = 186;
  static constexpr int kColumns = kWidth / 8;
  static constexpr int kRows = kHeight / 14;

  // The codes of the row that was drawn `step`-th.
  static std::vector<std::int16_t> RowCodes(int step) {
    const std::u16string text = u"12+34=46 gjy|W_" + std::u16string(1, u'A' + step % 26);
    std::vector<std::int16_t> codes(kColumns, u' ');
    for (int i = 0; i < kColumns; ++i)
      codes[i] = static_cast<std::int16_t>(text[(i + step) % text.size()]);
    codes.back() = kLineEndMarker;
    return codes;
  }

  // Draws `steps` rows one under another, scrolling once the grid is full and then drawing
  // every row again, as the calculator does: a row whose cells moved whole is skipped, and one
  // whose device lines did not all move (uneven rows) is drawn.
  static void DrawScrolling(ClientCanvas& canvas, int steps) {
    for (int step = 0; step < steps; ++step) {
      if (step < kRows) {
        canvas.DrawCells({0, step}, RowCodes(step));
        continue;
      }
      canvas.MoveRowsUp({kColumns, kRows}, 1);
      for (int row = 0; row < kRows; ++row)
        canvas.DrawCells({0, row}, RowCodes(step - kRows + 1 + row));
    }
  }

  // The rows the scrolled canvas shows after `steps`, drawn straight into place.
  static void DrawInPlace(ClientCanvas& canvas, int steps) {
    const int first = std::max(steps - kRows, 0);
    for (int step = first; step < steps; ++step)
      canvas.DrawCells({0, step - first}, RowCodes(step));
  }

  // The same overlays on both: a selection over many rows and a cursor block across the line
  // where the ring of `turned` rows wraps.
  static void AddOverlays(ClientCanvas& canvas, int turned) {
    canvas.SetBorderLines(QLine(176, 0, 176, 182), QLine(0, 182, 176, 182));
    const PixelRect selection[] = {{20, 3, 90, 150}, {0, 160, 40, 14}};
    canvas.SetSelectionBlocks(selection);
    canvas.SetCursorBlockSize(8, 14);
    canvas.MoveCursorBlock(48, (kRows - turned % kRows) * 14 - 7);
  }

  static void SizeUp(ClientCanvas& canvas) {
    canvas.Resize(kWidth, kHeight);
    canvas.SetCellGeometry({8, 14, 0, 1});
  }
};

// Mid-ring and after more than one whole turn, with overlays over the wrap.
TEST_P(ScrolledCanvasTable, APictureAcrossTheWrapIsTheCellsInPlace) {
  for (const int steps : {kRows + 1, kRows + 5, 2 * kRows + 3, 3 * kRows}) {
    ClientCanvas scrolled(GetParam());
    ClientCanvas inPlace(GetParam());
    SizeUp(scrolled);
    SizeUp(inPlace);
    DrawScrolling(scrolled, steps);
    DrawInPlace(inPlace, steps);
    for (ClientCanvas* c : {&scrolled, &inPlace})
      AddOverlays(*c, steps - kRows);
    EXPECT_TRUE(Differences(scrolled.Picture(), inPlace.Picture()).empty()) << steps;
    // The image alone, read from its top-left.
    EXPECT_TRUE(Differences(scrolled.Image(), inPlace.Image()).empty()) << steps;
    // And drawn on after that read.
    const std::int16_t more[] = {u'g', u'#', u'|'};
    scrolled.DrawCells({3, 7}, more);
    inPlace.DrawCells({3, 7}, more);
    EXPECT_TRUE(Differences(scrolled.Picture(), inPlace.Picture()).empty()) << steps;
  }
}

// Painting clips that each straddle the wrap, in pieces, gives the picture.
TEST_P(ScrolledCanvasTable, PaintingAClipOverTheWrapGivesThePicture) {
  const double scale = GetParam();
  ClientCanvas canvas(scale);
  SizeUp(canvas);
  const int turned = 4;
  DrawScrolling(canvas, kRows + turned);
  AddOverlays(canvas, turned);
  const QImage picture = canvas.Picture();
  const int wrapY = (kRows - turned) * 14;
  for (const QRect clip : {QRect(0, wrapY - 1, kWidth, 2), QRect(30, wrapY - 20, 61, 45),
                           QRect(0, 0, kWidth, kHeight)}) {
    QImage window(picture.size(), QImage::Format_RGB32);
    window.setDevicePixelRatio(scale);
    window.fill(Qt::red);
    {
      QPainter painter(&window);
      canvas.Paint(painter, clip);
    }
    window.setDevicePixelRatio(1);
    const QRect device = canvas.DeviceRect(clip);
    for (int y = device.top(); y <= device.bottom(); ++y) {
      for (int x = device.left(); x <= device.right(); ++x)
        ASSERT_EQ(window.pixel(x, y), picture.pixel(x, y)) << x << "," << y << " " << clip.y();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScrolledCanvasTable, ::testing::Values(1.0, 1.25, 1.5, 2.0));

// A caller may keep a copy of the image, which shares its pixels until the canvas next writes.
// The copy keeps showing what it showed, and the canvas goes on drawing as one never copied.
TEST(ClientCanvasCopyTest, AKeptCopyStaysAsItWasAndTheCanvasDrawsOn) {
  const std::vector<std::int16_t> codes = {u'g', u'1', u'2', u'+', u'y', u'|', u'A', u' ', 13};
  const std::pair<const char*, std::function<void(ClientCanvas&)>> writes[] = {
      {"cells",
       [&](ClientCanvas& c) {
         c.DrawCells({3, 2}, codes);
       }},
      {"a box", [](ClientCanvas& c) { c.FillBox(9, 15, 30, 20); }},
      {"text", [](ClientCanvas& c) { c.DrawText(40, 50, u"jq"); }},
      {"a scroll",
       [](ClientCanvas& c) {
         c.MoveRowsUp({22, 13}, 1);
       }},
      {"a clear", [](ClientCanvas& c) { c.FillClient(); }},
  };
  for (const auto& [name, write] : writes) {
    ClientCanvas copied;
    ClientCanvas plain;
    for (ClientCanvas* canvas : {&copied, &plain}) {
      canvas->Resize(178, 186);
      canvas->SetCellGeometry({8, 14, 0, 1});
      canvas->SetTextColor(TextColor::White);
      for (int row = 0; row < 13; row += 3)
        canvas->DrawCells({row % 5, row}, codes);
    }
    const QImage kept = copied.Image();  // shares the pixels
    const QImage shown = kept.copy();
    write(copied);
    write(plain);
    EXPECT_TRUE(Differences(kept, shown).empty()) << name;
    EXPECT_TRUE(Differences(copied.Picture(), plain.Picture()).empty()) << name;
    // And again once the canvas has pixels of its own.
    for (ClientCanvas* canvas : {&copied, &plain}) {
      canvas->DrawCells({0, 12}, codes);
      canvas->MoveRowsUp({22, 13}, 2);
      canvas->DrawCells({1, 11}, codes);
    }
    EXPECT_TRUE(Differences(copied.Image(), plain.Image()).empty()) << name;
    EXPECT_TRUE(Differences(copied.Picture(), plain.Picture()).empty()) << name;
  }
}

}  // namespace
}  // namespace kalvoro
