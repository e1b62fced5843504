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

#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace kalvoro {
namespace {

// A headless window whose every drawing call also goes to a canvas that skips nothing.
class TwinHost : public HeadlessWindowHost {
 public:
  TwinHost(int width, int height, qreal ratio)
      : HeadlessWindowHost(width, height, ratio), every(ratio) {
    every.SetDrawEveryCell(true);
    every.Resize(width, height);
  }

  void Resize(int width, int height) {
    SetClientSize(width, height);
    every.Resize(width, height);
  }

  void SetCellGeometry(const CellGeometry& geometry) override {
    HeadlessWindowHost::SetCellGeometry(geometry);
    every.SetCellGeometry(geometry);
  }
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes) override {
    HeadlessWindowHost::DrawCells(first, codes);
    every.DrawCells(first, codes);
  }
  void MoveRowsUp(GridSize grid, int rows) override {
    HeadlessWindowHost::MoveRowsUp(grid, rows);
    every.MoveRowsUp(grid, rows);
  }
  void ClearImage() override {
    HeadlessWindowHost::ClearImage();
    every.FillClient();
  }
  // The reference holds nothing, so every row is handed to both at every redraw: the skipping
  // canvas decides alone what of it to draw.
  std::span<const std::uint64_t> HeldRowRevisions() const override {
    return every.HeldRowRevisions();
  }
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) override {
    HeadlessWindowHost::DrawRow(row, revision, codes);
    every.DrawRow(row, revision, codes);
  }
  void SetBorderLines(const BorderLines& lines) override {
    HeadlessWindowHost::SetBorderLines(lines);
    every.SetBorderLines(lines);
  }
  void SetCursorBlockSize(int width, int height) override {
    HeadlessWindowHost::SetCursorBlockSize(width, height);
    every.SetCursorBlockSize(width, height);
  }
  void MoveCursorBlock(int left, int top) override {
    HeadlessWindowHost::MoveCursorBlock(left, top);
    every.MoveCursorBlock(left, top);
  }
  void SetCursorBlockVisible(bool visible) override {
    HeadlessWindowHost::SetCursorBlockVisible(visible);
    every.SetCursorBlockVisible(visible);
  }

  ClientCanvas every;
};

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

// Digits and operators for statements, a letter or two for commands, and wide characters whose
// glyphs spill over into the next cell.
constexpr std::u16string_view kTyped = u"1+2*3-/^().=9ehxsinlc \u6F22\uFF37\u3042";
// Glyphs whose ink leaves their cell: into the row below (g j p q y |, and brackets, the comma
// and the underscore at 1.5), the row above (A with a ring), the cell to the left (a combining
// arrow) and the next cells (wide characters), with enough of a statement to print results.
constexpr std::u16string_view kSpilling =
    u"gjpqy|gjpqy|sqr(16)+2,[_]; \u00C5\u20D0\u6F22\uFF37\u3042";

void TypeText(Calculator& calc, std::u16string_view text) {
  for (const char16_t unit : text)
    calc.KeyPress(static_cast<std::int16_t>(unit));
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
      : host(GetParam().width, GetParam().height, GetParam().ratio),
        rowsHost(GetParam().width, GetParam().height, GetParam().ratio) {
    calc.Load();
    rowsCalc.Load();
  }

  ::testing::AssertionResult SamePictures() const {
    const QImage expected = host.every.Picture();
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

  TwinHost host;
  NullDebugWindowHost debugHost;
  Calculator calc{host, debugHost};
  HeadlessWindowHost rowsHost;
  NullDebugWindowHost rowsDebugHost;
  Calculator rowsCalc{rowsHost, rowsDebugHost};
};

void RedrawSkipTest::TypeRandomKeys(std::u16string_view typed, std::u16string_view statement) {
  const Screen& screen = GetParam();
  std::mt19937 random(static_cast<unsigned>(screen.width * 7919 + screen.height));
  const auto pick = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  constexpr std::array<std::int16_t, 6> kMoves = {kKeyLeft, kKeyUp,     kKeyRight,
                                                  kKeyDown, kKeyInsert, kKeyDelete};
  for (int key = 1; key <= screen.keys && !calc.Ended(); ++key) {
    const int kind = pick(100);
    if (kind < 55) {
      const auto code = static_cast<std::int16_t>(
          typed[static_cast<std::size_t>(pick(static_cast<int>(typed.size())))]);
      Both([code](Calculator& c) { c.KeyPress(code); });
    } else if (kind < 68) {
      Both([](Calculator& c) { c.KeyPress(kBackspaceChar); });
    } else if (kind < 76) {
      Both([](Calculator& c) { c.KeyPress(kEnterChar); });
    } else if (kind < 94) {
      const std::int16_t move = kMoves[static_cast<std::size_t>(pick(kMoves.size()))];
      Both([move](Calculator& c) { c.KeyDown(move); });
    } else if (kind < 97) {
      Both([](Calculator& c) { c.TimerTick(); });
    } else if (kind < 99) {
      // Any code at all, control codes and unpaired surrogates included.
      const auto code = static_cast<std::int16_t>(random());
      Both([code](Calculator& c) { c.KeyPress(code); });
    } else {
      const std::u16string_view text = pick(4) == 0 ? u"cls\r" : statement;
      Both([text](Calculator& c) { TypeText(c, text); });
    }
    if (key % screen.compareEvery == 0 || key == screen.keys) {
      ASSERT_TRUE(SamePictures()) << "after key " << key;
    }
  }
  // The image alone as well, which also brings a scrolled image back to its first line.
  EXPECT_TRUE(Differences(host.Canvas().Image(), host.every.Image()).empty());
  EXPECT_TRUE(Differences(rowsHost.Canvas().Image(), host.every.Image()).empty());
}

TEST_P(RedrawSkipTest, KeyStreamsLeaveThePixelsOfDrawingEveryCell) {
  TypeRandomKeys(kTyped, u"12+34\r");
}

// Cells left alone next to glyphs whose ink reaches them, rows skipped above and below them.
TEST_P(RedrawSkipTest, SpillingGlyphsLeaveThePixelsOfDrawingEveryCell) {
  TypeRandomKeys(kSpilling, u"sqr(16)\r");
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
  struct Step {
    std::u16string_view typed;
    std::int16_t keyDown = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Step up{u"", kKeyUp};
  const Step left{u"", kKeyLeft};
  const std::vector<Case> cases = {
      {"descenders typed above drawn rows",
       {{u"1111\r2222\r3333\r"}, up, up, {u"gyq|"}, {u"g"}, {u"\b"}, {u"\r"}}},
      {"ink above its cell under a row that changes",
       {{u"1111\r"}, {u"\u00C5\u00C5\u00C5"}, up, {u"9"}, {u"\b"}, {u"\r"}}},
      {"a wide glyph's next cell typed over",
       {{u"\u6F22\u6F22\u3042"}, left, left, {u"1"}, {u"\u6F22"}, {u"\b\b"}, {u"\r"}}},
      {"a combining arrow over the cell before it", {{u"12\u20D034"}, left, {u"\b"}, {u"\r"}}},
      {"descenders typed over themselves after a redraw wiped their ink",
       {{u"gjpqx\b"}, left, left, left, left, {u"gjpq"}, {u"\r\r\r\r\r"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Both([](Calculator& calc) { TypeText(calc, u"cls\r"); });
    for (const Step& step : c.steps) {
      Both([&step](Calculator& calc) {
        if (step.keyDown != 0) calc.KeyDown(step.keyDown);
        TypeText(calc, step.typed);
      });
      ASSERT_TRUE(SamePictures());
    }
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
