// The drawing decisions of the client image over synthetic glyphs: cells drawn in runs and
// tiles, ink held below a row, the cells and rows skipped, the record of held rows, and the
// scroll ring, each against the same cells drawn one box and glyph at a time.
#include "drawing/client_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/glyph_cache.h"
#include "screen/board_grid.h"
#include "support/drawing_host.h"
#include "support/synthetic_glyphs.h"

namespace kalvoro {
namespace {

constexpr CellGeometry kCell{8, 14, 0, 1};

// An image over glyphs of its own, sized in cells, with the changes it reports.
struct Image {
  Image(double scale, int columns, int rows) : glyphs(scale), image(glyphs, scale) {
    image.SetCellGeometry(kCell);
    image.Resize(columns * kCell.width, rows * kCell.height);
    image.SetChangeListener([this](const PixelRect& r) { changes.push_back(r); });
  }
  // Draws codes from a cell box by box and glyph by glyph, as the cells would be one at a time.
  void DrawByPixel(CellPosition at, const std::vector<std::int16_t>& codes) {
    int x = at.column * kCell.width;
    for (const std::int16_t code : codes) {
      const char16_t unit = code == kLineEndMarker ? u' ' : static_cast<char16_t>(code);
      image.FillBox(x, at.row * kCell.height, kCell.width, kCell.height);
      image.SetTextColor(TextColor::White);
      image.DrawText(x + kCell.textOffsetX, at.row * kCell.height + kCell.textOffsetY,
                     std::u16string(1, unit));
      x += kCell.width;
    }
  }
  void Draw(bool cells, CellPosition at, const std::vector<std::int16_t>& codes) {
    if (cells) {
      image.DrawCells(at, codes);
    } else {
      DrawByPixel(at, codes);
    }
  }
  // The device pixels of a client rectangle, line by line.
  std::vector<std::uint8_t> Area(const PixelRect& client) const {
    const PixelRect d = image.DeviceRect(client);
    std::vector<std::uint8_t> bytes;
    for (int y = d.top; y < d.top + d.height; ++y) {
      const std::uint8_t* line = ImageLine(image, y);
      bytes.insert(bytes.end(), line + d.left, line + d.left + d.width);
    }
    return bytes;
  }
  // The client rectangle all changes since the last call cover, and forgets them.
  PixelRect TakeChanges() {
    if (changes.empty()) return {};
    int x0 = changes[0].left, y0 = changes[0].top, x1 = x0, y1 = y0;
    for (const PixelRect& r : changes) {
      x0 = std::min(x0, r.left);
      y0 = std::min(y0, r.top);
      x1 = std::max(x1, r.left + r.width);
      y1 = std::max(y1, r.top + r.height);
    }
    changes.clear();
    return {x0, y0, x1 - x0, y1 - y0};
  }

  SyntheticGlyphs glyphs;
  ClientImage image;
  std::vector<PixelRect> changes;
};

::testing::AssertionResult Same(const Image& a, const Image& b) {
  const std::string first = FirstDifference(a.image, b.image);
  if (first.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "first difference at " << first;
}

class ScaledImageTable : public ::testing::TestWithParam<double> {};

// Cells drawn in runs come out as each cell's box and then its glyph, drawn one by one, at every
// scale: glyphs that spill into the rows above or below, one wider than its cell, partly
// covered ones, cells left alone in the middle of a run, and rows at the image's top and bottom.
TEST_P(ScaledImageTable, ARunOfCellsLooksAsEachBoxThenGlyph) {
  Image runs(GetParam(), 22, 13);
  Image byPixel(GetParam(), 22, 13);
  for (Image* c : {&runs, &byPixel}) {
    // Ink under rows 5 and 12 for the boxes to cover; the rows around stay black, so that
    // spilled ink shows.
    c->image.SetTextColor(TextColor::White);
    for (const int y : {71, 75, 169, 173}) {
      for (int x = -7; x < 176; x += 2)
        c->image.DrawText(x, y, u"M");
    }
  }
  std::vector<std::int16_t> first = {u'A', u'g', u'_', 9,    0x65e5, u'|', 0,    u'y',
                                     u'j', u'W', u' ', u'g', u'%',   u'q', 0xC5, kLineEndMarker};
  std::vector<std::int16_t> second = first;
  second[2] = u'p';
  second[6] = u'j';
  second[7] = u'B';
  for (const int row : {0, 5, 6, 12}) {
    for (const std::vector<std::int16_t>* codes : {&first, &second}) {
      runs.image.DrawCells({1, row}, *codes);
      byPixel.DrawByPixel({1, row}, *codes);
      EXPECT_TRUE(Same(runs, byPixel)) << row;
    }
  }
}

// Ink that glyphs drop on the row below is held back until the next drawing shows whether a
// box wipes it: whatever comes next, the pixels are those of each cell drawn as its box and
// then its glyph, in order.
TEST_P(ScaledImageTable, InkHeldBelowARowShowsAsDrawingEachCellLeavesIt) {
  const std::vector<std::int16_t> inkBelow = {u'g', u'j', u'A', u'p', u'q', u'y', u'|', u'g',
                                              u'1', u'y', u'p', u'q', u'j', u'g', u'_', u'|'};
  const std::vector<std::int16_t> plain(16, u'x');
  struct Step {
    const char* name;
    std::function<void(Image&, bool cells)> then;
  };
  const std::vector<Step> steps = {
      {"nothing, the pixels read", [](Image&, bool) {}},
      {"the row below over all of it",
       [&](Image& c, bool cells) {
         c.Draw(cells, {1, 4}, plain);
       }},
      {"the row below over part of it",
       [&](Image& c, bool cells) {
         c.Draw(cells, {5, 4}, std::vector<std::int16_t>(plain.begin(), plain.begin() + 6));
       }},
      {"the row below with ink of its own",
       [&](Image& c, bool cells) {
         c.Draw(cells, {1, 4}, inkBelow);
       }},
      {"another row",
       [&](Image& c, bool cells) {
         c.Draw(cells, {1, 8}, plain);
       }},
      {"the same row again",
       [&](Image& c, bool cells) {
         c.Draw(cells, {1, 3}, inkBelow);
       }},
      {"a box over the ink", [](Image& c, bool) { c.image.FillBox(20, 56, 30, 3); }},
      {"text over the ink",
       [](Image& c, bool) {
         c.image.SetTextColor(TextColor::White);
         c.image.DrawText(30, 50, u"W");
       }},
      {"the rows moved up",
       [](Image& c, bool) {
         c.image.MoveRowsUp({18, 13}, 1);
       }},
      {"the image cleared", [](Image& c, bool) { c.image.FillClient(); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Image cells(GetParam(), 18, 13);
    Image byPixel(GetParam(), 18, 13);
    // Twice, so that every glyph's tile is ready the second time; the row below drawn between.
    for (int pass = 0; pass < 2; ++pass) {
      for (Image* c : {&cells, &byPixel}) {
        c->Draw(c == &cells, {1, 3}, inkBelow);
        if (pass == 0) c->Draw(c == &cells, {1, 4}, plain);
      }
    }
    step.then(cells, true);
    step.then(byPixel, false);
    EXPECT_TRUE(Same(cells, byPixel));
    // And once more after a second drawing of the row, now that the first one is known.
    for (Image* c : {&cells, &byPixel}) {
      c->Draw(c == &cells, {1, 3}, inkBelow);
      c->Draw(c == &cells, {1, 4}, plain);
    }
    EXPECT_TRUE(Same(cells, byPixel));
  }
}

// Handing rows over whole: a row is held at its revision once all its cells show their codes,
// and a glyph's ink beyond its cell ends the holding of exactly the rows it leaves a cell
// unknown in while drawn: the row it drops ink on, and its own. Handing every row again then
// leaves what an image drawing every cell shows.
TEST_P(ScaledImageTable, InkBeyondACellEndsTheHoldingOfTheRowsItSpoils) {
  struct Case {
    const char* name;
    CellPosition at;
    char16_t unit;
    std::vector<int> spoilt;
  };
  const std::vector<Case> cases = {
      {"into the row below", {1, 1}, u'g', {2}},
      {"into the next cell: the rest of the row drawn on, all of it next time",
       {1, 1},
       0x6F22,
       {1}},
      {"into the row above", {1, 2}, 0xC5, {1, 2}},
      {"into the cell before", {2, 1}, 0x20D0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(GetParam(), 5, 4);
    Image every(GetParam(), 5, 4);
    every.image.SetDrawEveryCell(true);
    std::vector<std::vector<std::int16_t>> rows(4, std::vector<std::int16_t>(5, u'a'));
    std::vector<std::uint64_t> revisions = {11, 12, 13, 14};
    const auto handAll = [&] {
      for (Image* i : {&image, &every}) {
        for (int r = 0; r < 4; ++r) {
          const auto index = static_cast<std::size_t>(r);
          if (!i->image.HoldsRow(r, revisions[index]))
            i->image.DrawRow(r, revisions[index], rows[index]);
        }
      }
    };
    handAll();
    for (int r = 0; r < 4; ++r)
      EXPECT_TRUE(image.image.HoldsRow(r, revisions[static_cast<std::size_t>(r)])) << r;
    const auto row = static_cast<std::size_t>(c.at.row);
    rows[row][static_cast<std::size_t>(c.at.column)] = static_cast<std::int16_t>(c.unit);
    revisions[row] = 20;
    for (Image* i : {&image, &every})
      i->image.DrawRow(c.at.row, revisions[row], rows[row]);
    EXPECT_TRUE(Same(image, every));
    for (int r = 0; r < 4; ++r) {
      const bool spoilt = std::find(c.spoilt.begin(), c.spoilt.end(), r) != c.spoilt.end();
      EXPECT_EQ(image.image.HoldsRow(r, revisions[static_cast<std::size_t>(r)]), !spoilt) << r;
    }
    // Every row handed again, as a redraw does: the rows spoilt are drawn, the rest skipped.
    handAll();
    EXPECT_TRUE(Same(image, every));
    handAll();
    EXPECT_TRUE(Same(image, every));
  }
}

// Held rows move up with the rows, and the bottom row keeps its own; where rows are not whole
// device lines (1.25) a move leaves no row held.
TEST_P(ScaledImageTable, HeldRowsMoveUpWithTheRows) {
  Image image(GetParam(), 5, 4);
  const std::vector<std::int16_t> row(5, u'a');
  for (int r = 0; r < 4; ++r)
    image.image.DrawRow(r, 11 + static_cast<std::uint64_t>(r), row);
  image.image.MoveRowsUp({5, 4}, 1);
  const bool wholeRows = GetParam() != 1.25;
  for (int r = 0; r < 4; ++r) {
    const std::uint64_t moved = 11 + static_cast<std::uint64_t>(std::min(r + 1, 3));
    EXPECT_EQ(image.image.HoldsRow(r, moved), wholeRows) << r;
  }
}

// What a row handed over draws: nothing where it is held or shown already, else the cells from
// the first to the last not shown, and whatever of the row the reference of every cell drawn
// makes differ.
TEST_P(ScaledImageTable, AHandedRowDrawsOnlyTheCellsItDoesNotShow) {
  const std::vector<std::int16_t> before = {u'a', u'b', u'c', u'd', u'e', u'f', u'h', u'k'};
  struct Case {
    const char* name;
    std::function<void(ClientImage&)> change;  // before the row is handed again
    std::uint64_t revision;
    std::vector<std::int16_t> codes;
    PixelRect drawn;  // in client pixels; empty for none
  };
  std::vector<std::int16_t> oneCell = before;
  oneCell[3] = u'x';
  std::vector<std::int16_t> ends = before;
  ends[1] = u'x';
  ends[5] = u'x';
  std::vector<std::int16_t> wide = before;
  wide[2] = 0x6F22;
  const auto none = [](ClientImage&) {};
  const std::vector<Case> cases = {
      {"held at its revision", none, 1, before, {}},
      {"a new revision of the same codes", none, 2, before, {}},
      {"one cell changed", none, 2, oneCell, {24, 14, 8, 14}},
      {"two cells changed: the cells between too", none, 2, ends, {8, 14, 40, 14}},
      {"a box over one cell, the revision the same",
       [](ClientImage& i) { i.FillBox(40, 14, 8, 14); },
       1,
       before,
       {40, 14, 8, 14}},
      {"a wide glyph: the cell its ink reached drawn again after it",
       none,
       2,
       wide,
       {16, 14, 16, 14}},
      {"one cell drawn with another code",
       [](ClientImage& i) {
         const std::int16_t x[] = {u'x'};
         i.DrawCells({2, 1}, x);
       },
       1,
       before,
       {16, 14, 8, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(GetParam(), 8, 3);
    image.image.DrawRow(1, 1, before);
    c.change(image.image);
    image.changes.clear();
    image.image.DrawRow(1, c.revision, c.codes);
    EXPECT_EQ(image.TakeChanges(), c.drawn);
    Image every(GetParam(), 8, 3);
    every.image.DrawCells({0, 1}, c.codes);
    EXPECT_EQ(image.Area({0, 14, 64, 14}), every.Area({0, 14, 64, 14}));
  }
}

// An image that draws every cell holds no row, and draws a row however often it is handed.
TEST_P(ScaledImageTable, DrawingEveryCellHoldsNothing) {
  Image image(GetParam(), 8, 3);
  image.image.SetDrawEveryCell(true);
  const std::vector<std::int16_t> row(8, u'a');
  image.image.DrawRow(1, 1, row);
  EXPECT_FALSE(image.image.HoldsRow(1, 1));
  image.changes.clear();
  image.image.DrawRow(1, 1, row);
  EXPECT_EQ(image.TakeChanges(), (PixelRect{0, 14, 64, 14}));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledImageTable, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0));

// A move of part of the grid shifts the cells it covers up and leaves the rest as it was; it is
// reported as a change of the cells it covered, and a move with nothing to move reports nothing.
TEST(ClientImageTest, MovingPartOfTheGridUpShiftsItsPictureAndKeepsTheRest) {
  Image image(1.0, 22, 13);
  image.image.SetTextColor(TextColor::White);
  for (int y = -13; y < 182; y += 3) {
    for (int x = -7; x < 176; x += 2)
      image.image.DrawText(x, y, u"M");
  }
  const std::int16_t rows[3][2] = {{u'a', u'b'}, {u'c', u'd'}, {u'e', u'f'}};
  for (int r = 0; r < 3; ++r)
    image.image.DrawCells({0, r}, rows[r]);
  const std::vector<std::uint8_t> before = image.Area({0, 0, 176, 182});
  image.changes.clear();
  image.image.MoveRowsUp({2, 3}, 1);
  const std::vector<std::uint8_t> after = image.Area({0, 0, 176, 182});
  for (int y = 0; y < 182; ++y) {
    for (int x = 0; x < 176; ++x) {
      const bool moved = x < 16 && y < 28;
      const auto at = static_cast<std::size_t>(y * 176 + x);
      ASSERT_EQ(after[at], moved ? before[at + 14 * 176] : before[at]) << x << "," << y;
    }
  }
  EXPECT_EQ(image.changes, (std::vector<PixelRect>{{0, 0, 16, 28}}));

  image.changes.clear();
  image.image.MoveRowsUp({2, 1}, 1);
  image.image.MoveRowsUp({2, 3}, 3);
  EXPECT_TRUE(image.changes.empty());
}

// The image holds the cells the grid can have and no more: a client of the largest side holds
// 1,024 x 31 cells, 32,767 at most, whatever its height; lower than a cell, the one row.
TEST(ClientImageTest, TheImageCoversTheCellsNotTheClient) {
  SyntheticGlyphs glyphs;
  ClientImage image(glyphs, 1.0);
  const auto size = [&image] {
    const GreyImage& pixels = image.Pixels();
    return std::pair(pixels.Width(), pixels.Height());
  };
  image.Resize(8192, 8192);
  EXPECT_EQ(size(), std::pair(8192, 8192));  // no cells known yet
  image.SetCellGeometry(kCell);
  EXPECT_EQ(size(), std::pair(1024 * 8, 31 * 14));
  image.Resize(178, 186);
  EXPECT_EQ(size(), std::pair(176, 182));
  image.Resize(178, 5);
  EXPECT_EQ(size(), std::pair(176, 14));
  EXPECT_EQ(image.Width(), 178);
  EXPECT_EQ(image.Height(), 5);
}

// Nothing the image showed survives what forgets it: a new cell geometry, a new size of grid,
// a clear (after which every cell is known blank and a blank row draws nothing).
TEST(ClientImageTest, WhatForgetsTheRecordLeavesNoRowHeld) {
  struct Case {
    const char* name;
    std::function<void(ClientImage&)> change;
    bool blankRowDraws;
  };
  const std::vector<Case> cases = {
      {"a new cell geometry",
       [](ClientImage& i) {
         i.SetCellGeometry({8, 15, 0, 1});
       },
       true},
      {"a new grid", [](ClientImage& i) { i.Resize(9 * 8, 3 * 14); }, true},
      {"the image cleared", [](ClientImage& i) { i.FillClient(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(1.0, 8, 3);
    const std::vector<std::int16_t> row(8, u'a');
    for (int r = 0; r < 3; ++r)
      image.image.DrawRow(r, 1, row);
    c.change(image.image);
    for (int r = 0; r < 3; ++r)
      EXPECT_FALSE(image.image.HoldsRow(r, 1)) << r;
    image.changes.clear();
    image.image.DrawRow(0, 2, std::vector<std::int16_t>(8, u' '));
    EXPECT_EQ(image.TakeChanges() != PixelRect{}, c.blankRowDraws);
  }
}

// Scrolling turns the image's lines as a ring. Whatever the ring's turn, the image must show
// what one shows that drew the same cells where they now are and never scrolled; glyphs that
// reach below their cell are among the codes.
class ScrolledImageTable : public ::testing::TestWithParam<double> {
 protected:
  static constexpr int kColumns = 22;
  static constexpr int kRows = 13;

  // The codes of the row that was drawn `step`-th.
  static std::vector<std::int16_t> RowCodes(int step) {
    const std::u16string text = u"12+34=46 gjy|W_%" + std::u16string(1, u'A' + step % 26);
    std::vector<std::int16_t> codes(kColumns, u' ');
    for (int i = 0; i < kColumns; ++i)
      codes[static_cast<std::size_t>(i)] =
          static_cast<std::int16_t>(text[static_cast<std::size_t>(i + step) % text.size()]);
    codes.back() = kLineEndMarker;
    return codes;
  }

  // Draws `steps` rows one under another, scrolling once the grid is full and then handing
  // every row over, as the board does, a row's revision being the step it was drawn at.
  static void DrawScrolling(ClientImage& image, int steps) {
    for (int step = 0; step < steps; ++step) {
      if (step < kRows) {
        image.DrawRow(step, 1 + static_cast<std::uint64_t>(step), RowCodes(step));
        continue;
      }
      image.MoveRowsUp({kColumns, kRows}, 1);
      for (int row = 0; row < kRows; ++row) {
        const int drawnAt = step - kRows + 1 + row;
        const auto revision = 1 + static_cast<std::uint64_t>(drawnAt);
        if (!image.HoldsRow(row, revision)) image.DrawRow(row, revision, RowCodes(drawnAt));
      }
    }
  }

  static void DrawInPlace(ClientImage& image, int steps) {
    const int first = std::max(steps - kRows, 0);
    for (int step = first; step < steps; ++step)
      image.DrawCells({0, step - first}, RowCodes(step));
  }
};

TEST_P(ScrolledImageTable, TheRingShowsTheCellsInPlace) {
  for (const int steps : {kRows + 1, kRows + 5, 2 * kRows + 3, 3 * kRows}) {
    SCOPED_TRACE(steps);
    Image scrolled(GetParam(), kColumns, kRows);
    Image inPlace(GetParam(), kColumns, kRows);
    DrawScrolling(scrolled.image, steps);
    DrawInPlace(inPlace.image, steps);
    EXPECT_TRUE(Same(scrolled, inPlace));
    // Unwound, the buffer itself is the picture in place.
    const GreyImage& unwound = scrolled.image.UnwoundPixels();
    EXPECT_EQ(scrolled.image.RingTop(), 0);
    const GreyImage& expected = inPlace.image.UnwoundPixels();
    for (int y = 0; y < unwound.Height(); ++y) {
      ASSERT_TRUE(std::equal(unwound.Line(y), unwound.Line(y) + unwound.Width(), expected.Line(y)))
          << y;
    }
  }
}

// The record turns with the lines: rows handed again at new revisions with the codes they show
// draw nothing, whatever the ring's turn.
TEST_P(ScrolledImageTable, TheRecordTurnsWithTheRing) {
  for (const int steps : {kRows + 1, kRows + 5, 2 * kRows + 3, 3 * kRows}) {
    SCOPED_TRACE(steps);
    Image scrolled(GetParam(), kColumns, kRows);
    DrawScrolling(scrolled.image, steps);
    scrolled.changes.clear();
    const int first = steps - kRows;
    for (int row = 0; row < kRows; ++row)
      scrolled.image.DrawRow(row, 1000 + static_cast<std::uint64_t>(row), RowCodes(first + row));
    EXPECT_EQ(scrolled.TakeChanges(), PixelRect{});
  }
}

// A resize keeps what was drawn where it is, the ring's turn whatever it was; later scrolls and
// cells go on from there.
TEST_P(ScrolledImageTable, AResizeAfterTurnsKeepsTheCellsInPlace) {
  struct Size {
    int columns;
    int rows;
  };
  for (const Size size : {Size{kColumns - 4, kRows - 4}, Size{kColumns + 5, kRows + 4}}) {
    SCOPED_TRACE(size.columns);
    Image scrolled(GetParam(), kColumns, kRows);
    Image inPlace(GetParam(), kColumns, kRows);
    DrawScrolling(scrolled.image, 2 * kRows + 5);
    DrawInPlace(inPlace.image, 2 * kRows + 5);
    for (Image* c : {&scrolled, &inPlace}) {
      c->image.Resize(size.columns * 8, size.rows * 14);
      const GridSize grid{size.columns, size.rows};
      c->image.MoveRowsUp(grid, 1);
      // Every row again, the last one new.
      for (int row = 0; row < grid.rows; ++row) {
        std::vector<std::int16_t> codes = RowCodes(row + 3);
        codes.resize(static_cast<std::size_t>(grid.columns), row + 1 == grid.rows ? u'y' : u' ');
        c->image.DrawCells({0, row}, codes);
      }
    }
    EXPECT_TRUE(Same(scrolled, inPlace));
  }
}

// A scroll over whole device lines is reported as a move of the whole image, which the window
// copies; rows of uneven height are reported as changed instead.
TEST_P(ScrolledImageTable, AScrollOfWholeLinesIsReportedAsAMove) {
  Image image(GetParam(), kColumns, kRows);
  DrawScrolling(image.image, kRows);
  std::vector<std::pair<PixelRect, int>> moves;
  image.image.SetMoveListener(
      [&moves](const PixelRect& area, int shift) { moves.emplace_back(area, shift); });
  image.changes.clear();
  image.image.MoveRowsUp({kColumns, kRows}, 1);
  if (GetParam() == 1.25) {
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(image.TakeChanges(), (PixelRect{0, 0, kColumns * 8, (kRows - 1) * 14}));
  } else {
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, (PixelRect{0, 0, kColumns * 8, kRows * 14}));
    EXPECT_EQ(moves[0].second, 14);
    EXPECT_TRUE(image.changes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScrolledImageTable, ::testing::Values(1.0, 1.25, 1.5, 2.0, 3.0));

// Each glyph is asked of the platform once, whatever the order of the look-ups, and stays at
// its address while others are added: drawing a text looks glyphs up one after another.
TEST(GlyphCacheTest, AsksTheRasterizerOnceAndKeepsEachGlyphWhereItIs) {
  SyntheticGlyphs rasterizer;
  GlyphCache glyphs(rasterizer);
  const Glyph* first = &glyphs.Get(u'x', TextColor::White);
  for (char16_t unit = 0x3040; unit < 0x3100; ++unit)
    glyphs.Get(unit, TextColor::White);
  for (char16_t unit = u'a'; unit <= u'z'; ++unit)
    glyphs.Get(unit, TextColor::White);
  EXPECT_EQ(&glyphs.Get(u'x', TextColor::White), first);
  EXPECT_NE(&glyphs.Get(u'x', TextColor::Black), first);
  EXPECT_EQ(&glyphs.Get(0x3050, TextColor::White), &glyphs.Get(0x3050, TextColor::White));
  EXPECT_EQ(rasterizer.rasterized, 0xc0 + 26 + 1);
}

}  // namespace
}  // namespace kalvoro
