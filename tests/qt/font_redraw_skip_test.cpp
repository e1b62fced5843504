// The skipping of cells and rows with the glyphs of the real font, which users see, and the
// pictures with the elements above the image. Random key streams through a real calculator
// must leave exactly the pixels of a canvas that is handed every row and draws every cell; a
// second calculator on a plain headless window, fed the same keys, checks the rows.
#include <QImage>

#include <gtest/gtest.h>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "qt/client_canvas.h"
#include "qt/headless_host.h"
#include "qt/pixels.h"
#include "screen/key_codes.h"
#include "support/key_streams.h"
#include "support/twin_host.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kalvoro {
namespace {

struct Screen {
  const char* name;
  int width;
  int height;
  qreal ratio;
  int keys;
  int compareEvery;  // keys between two comparisons of whole pictures
};

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.name;
}

::testing::AssertionResult SamePicture(const char* which, const QImage& picture,
                                       const QImage& expected) {
  if (picture == expected) return ::testing::AssertionSuccess();
  const QPoint first = Differences(picture, expected).front();
  return ::testing::AssertionFailure()
         << which << ": first at (" << first.x() << ", " << first.y() << ")";
}

class RedrawSkipTest : public ::testing::TestWithParam<Screen> {
 protected:
  RedrawSkipTest()
      : every(GetParam().ratio),
        host(every, GetParam().width, GetParam().height, GetParam().ratio),
        rowsHost(GetParam().width, GetParam().height, GetParam().ratio) {
    calc.Load();
    rowsCalc.Load();
  }

  ::testing::AssertionResult SamePictures() const {
    const QImage expected = every.Picture();
    ::testing::AssertionResult cells = SamePicture("cells", host.Picture(), expected);
    if (!cells) return cells;
    return SamePicture("rows", rowsHost.Picture(), expected);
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
  // line now and then; the pictures are compared as the screen says.
  void TypeRandomKeys(std::u16string_view typed, std::u16string_view statement);

  // The canvas that draws every cell, which the host's pictures must match.
  ClientCanvas every;
  TwinHost<HeadlessWindowHost, ClientCanvas> host;
  NullDebugWindowHost debugHost;
  Calculator calc{host, debugHost};
  HeadlessWindowHost rowsHost;
  NullDebugWindowHost rowsDebugHost;
  Calculator rowsCalc{rowsHost, rowsDebugHost};
};

void RedrawSkipTest::TypeRandomKeys(std::u16string_view typed, std::u16string_view statement) {
  const Screen& screen = GetParam();
  std::mt19937 random(static_cast<unsigned>(screen.width * 7919 + screen.height));
  for (int key = 1; key <= screen.keys && !calc.Ended(); ++key) {
    RandomKey(random, typed, statement, [this](auto event) { Both(event); });
    if (key % screen.compareEvery == 0 || key == screen.keys) {
      ASSERT_TRUE(SamePictures()) << "after key " << key;
    }
  }
  // The image alone as well, which also brings a scrolled image back to its first line.
  EXPECT_TRUE(Differences(host.Canvas().Image(), every.Image()).empty());
  EXPECT_TRUE(Differences(rowsHost.Canvas().Image(), every.Image()).empty());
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
  const std::array<QSize, 4> sizes = {QSize(screen.width / 2 + 9, screen.height + 14),
                                      QSize(screen.width + 8, screen.height / 2 + 3), QSize(5, 5),
                                      QSize(screen.width, screen.height)};
  for (const QSize& size : sizes) {
    Resize(size.width(), size.height());
    Both([kLines](Calculator& c) {
      TypeText(c, kLines);
      c.KeyPress(kBackspaceChar);
    });
    ASSERT_TRUE(SamePictures()) << size.width() << " x " << size.height();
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
          const ::testing::AssertionResult same = SamePictures();
          EXPECT_TRUE(same);
          return static_cast<bool>(same);
        });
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
                                           Screen{"UnevenRows", 178, 186, 1.25, 20000, 3},
                                           Screen{"EvenFractionalRows", 101, 90, 1.5, 20000, 1}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace kalvoro
