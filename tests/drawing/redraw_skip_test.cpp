// The image skips cells whose pixels already show their code, and rows it holds at their
// revision. Random key streams through a real calculator must leave exactly the pixels of an
// image that is handed every row and draws every cell; a second calculator on a plain host,
// fed the same keys, checks the rows as the board hands them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "screen/key_codes.h"
#include "support/drawing_host.h"
#include "support/key_streams.h"
#include "support/twin_host.h"

namespace kalvoro {
namespace {

struct Screen {
  const char* name;
  int width;
  int height;
  double scale;
  int keys;
  int compareEvery;  // keys between two comparisons of whole images
};

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.name;
}

class RedrawSkipTest : public ::testing::TestWithParam<Screen> {
 protected:
  RedrawSkipTest()
      : everyGlyphs(GetParam().scale),
        every(everyGlyphs, GetParam().scale),
        host(every, GetParam().width, GetParam().height, GetParam().scale),
        rowsHost(GetParam().width, GetParam().height, GetParam().scale) {
    calc.Load();
    rowsCalc.Load();
  }

  ::testing::AssertionResult SameImages() const {
    const std::string cells = FirstDifference(host.image, every);
    if (!cells.empty()) return ::testing::AssertionFailure() << "cells: first at " << cells;
    const std::string rows = FirstDifference(rowsHost.image, every);
    if (!rows.empty()) return ::testing::AssertionFailure() << "rows: first at " << rows;
    return ::testing::AssertionSuccess();
  }

  // Both calculators get every event.
  template <typename Event>
  void Both(Event event) {
    event(calc);
    event(rowsCalc);
  }
  void Resize(int width, int height) {
    host.Resize(width, height);
    rowsHost.SetClientSize(width, height);
    Both([](Calculator& c) { c.Resize(); });
  }

  // Random keys, a stream for each screen: `typed` gives the characters, `statement` a whole
  // line now and then; the images are compared as the screen says.
  void TypeRandomKeys(std::u16string_view typed, std::u16string_view statement);

  // The image that draws every cell, which the host's image must match.
  SyntheticGlyphs everyGlyphs;
  ClientImage every;
  TwinHost<DrawingHost, ClientImage> host;
  NullDebugWindowHost debugHost;
  Calculator calc{host, debugHost};
  DrawingHost rowsHost;
  NullDebugWindowHost rowsDebugHost;
  Calculator rowsCalc{rowsHost, rowsDebugHost};
};

void RedrawSkipTest::TypeRandomKeys(std::u16string_view typed, std::u16string_view statement) {
  const Screen& screen = GetParam();
  std::mt19937 random(static_cast<unsigned>(screen.width * 7919 + screen.height));
  for (int key = 1; key <= screen.keys && !calc.Ended(); ++key) {
    RandomKey(random, typed, statement, [this](auto event) { Both(event); });
    if (key % screen.compareEvery == 0 || key == screen.keys) {
      ASSERT_TRUE(SameImages()) << "after key " << key;
    }
  }
}

TEST_P(RedrawSkipTest, KeyStreamsLeaveThePixelsOfDrawingEveryCell) {
  TypeRandomKeys(kStreamTyped, u"12+34\r");
}

// Cells left alone next to glyphs whose ink reaches them, rows skipped above and below them.
TEST_P(RedrawSkipTest, SpillingGlyphsLeaveThePixelsOfDrawingEveryCell) {
  TypeRandomKeys(kStreamSpilling, u"sqr(16)\r");
}

TEST_P(RedrawSkipTest, ANewGridForgetsWhatWasDrawn) {
  const Screen& screen = GetParam();
  // Ink and blanks in turn over the whole screen, so that a cell taken for another one's place
  // would be skipped over the wrong pixels; then new grids each way, redrawn after each.
  constexpr std::u16string_view kLines = u"1 1 1 1 1 1 1 1 1 1 1\r 1 1 1 1 1 1 1 1 1 1\r";
  for (int i = 0; i < 30; ++i)
    Both([kLines](Calculator& c) { TypeText(c, kLines); });
  struct Size {
    int width;
    int height;
  };
  const std::array<Size, 4> sizes = {Size{screen.width / 2 + 9, screen.height + 14},
                                     Size{screen.width + 8, screen.height / 2 + 3}, Size{5, 5},
                                     Size{screen.width, screen.height}};
  for (const Size& size : sizes) {
    Resize(size.width, size.height);
    Both([kLines](Calculator& c) {
      TypeText(c, kLines);
      c.KeyPress(kBackspaceChar);
    });
    ASSERT_TRUE(SameImages()) << size.width << " x " << size.height;
  }
}

// Ink over rows already drawn stays until something draws over it, as it does when every cell
// is drawn: typed into the row above a drawn row, from below into a row a redraw passed, from a
// wide glyph into the cell after it, from a combining mark into the cell before it.
TEST_P(RedrawSkipTest, InkOverDrawnRowsStaysAsDrawingEveryCellLeavesIt) {
  for (const InkCase& c : InkOverDrawnRowsCases()) {
    SCOPED_TRACE(c.name);
    RunInkCase(
        c, [this](auto event) { Both(event); },
        [this] {
          const ::testing::AssertionResult same = SameImages();
          EXPECT_TRUE(same);
          return static_cast<bool>(same);
        });
  }
}

// A key that changes a few cells of a row draws only those cells, from the first to the last
// that changed, on every row it changed.
TEST(EditingKeysTest, DrawOnlyTheCellsTheyMoved) {
  struct Case {
    const char* name;
    std::u16string_view before;  // typed, then drawn by a Backspace
    int left;                    // Left presses after it
    std::int16_t key;
    std::vector<PixelRect> drawn;  // the cells' client rectangles, in order
  };
  const std::vector<Case> cases = {
      {"Backspace pulling a line back across two rows",
       u"abcdefghi\b",
       4,
       kBackspaceChar,
       {{24, 0, 16, 14}, {0, 14, 24, 14}}},
      {"Backspace on the second row of a line",
       u"abcdefghi\b",
       0,
       kBackspaceChar,
       {{16, 14, 8, 14}}},
      {"Insert on the second row of a line", u"abcdefg\b", 1, kKeyInsert, {{0, 14, 16, 14}}},
      {"Delete on the first row of a line",
       u"abcdefg\b",
       4,
       kKeyDelete,
       {{16, 0, 24, 14}, {0, 14, 8, 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingHost host(5 * 8, 4 * 14, 1.0);
    NullDebugWindowHost debugHost;
    Calculator calc(host, debugHost);
    calc.Load();
    TypeText(calc, c.before);
    for (int i = 0; i < c.left; ++i)
      calc.KeyDown(kKeyLeft);
    std::vector<PixelRect> drawn;
    host.image.SetChangeListener([&drawn](const PixelRect& r) { drawn.push_back(r); });
    if (c.key == kBackspaceChar) {
      calc.KeyPress(c.key);
    } else {
      calc.KeyDown(c.key);
    }
    EXPECT_EQ(drawn, c.drawn);
  }
}

// One column; the design size; one row as wide as a client can be, which scrolls at every
// Enter; a large window; and scales whose rows are whole device lines or not.
INSTANTIATE_TEST_SUITE_P(Screens, RedrawSkipTest,
                         ::testing::Values(Screen{"OneColumn", 12, 186, 1.0, 20000, 1},
                                           Screen{"DesignSize", 178, 186, 1.0, 20000, 1},
                                           Screen{"OneWideRow", 8192, 20, 1.0, 20000, 10},
                                           Screen{"LargeWindow", 1900, 1050, 1.0, 4000, 200},
                                           Screen{"TwiceThePixels", 178, 186, 2.0, 20000, 3},
                                           Screen{"ThreeTimesThePixels", 178, 186, 3.0, 8000, 5},
                                           Screen{"UnevenRows", 178, 186, 1.25, 20000, 3},
                                           Screen{"EvenFractionalRows", 101, 90, 1.5, 20000, 1}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace kalvoro
