// What a large window costs beside the design-size one, each pair measured in this one run and
// printed as a ratio: statements and Backspaces in the headless runner's host, the pixels the
// real window asks to repaint per kind of key, and a redraw of every cell beside a plain fill
// of the same image.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QRegion>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "qt/client_canvas.h"
#include "qt/headless_host.h"
#include "qt/qt_calc_window.h"
#include "screen/key_codes.h"

namespace {

constexpr int kDesignWidth = 178;
constexpr int kDesignHeight = 186;
constexpr int kLargeWidth = 1900;
constexpr int kLargeHeight = 1050;

// The best of a few runs, in milliseconds: the least disturbed by the rest of the machine.
double BestMs(const std::function<void()>& setUp, const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    setUp();
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

void Type(kalvoro::Calculator& calc, std::u16string_view text) {
  for (const char16_t unit : text)
    calc.KeyPress(static_cast<std::int16_t>(unit));
}

// A calculator in the headless host at one size, ready for keys.
struct Session {
  Session(int width, int height) : host(width, height), calc(host, debugHost) { calc.Load(); }
  kalvoro::HeadlessWindowHost host;
  kalvoro::NullDebugWindowHost debugHost;
  kalvoro::Calculator calc;
};

// A calculator of that size whose screen is already full of `statement`, so that every new row
// scrolls.
std::function<void()> FullScreen(std::unique_ptr<Session>& session, int width, int height,
                                 std::u16string_view statement = u"12+34\r\r") {
  return [&session, width, height, statement] {
    session = std::make_unique<Session>(width, height);
    for (int i = 0; i < 200; ++i)
      Type(session->calc, statement);
  };
}

// 1,000 statements, as a long session has them: each scrolls twice.
double Statements(int width, int height, std::u16string_view statement) {
  std::unique_ptr<Session> session;
  return BestMs(FullScreen(session, width, height, statement), [&] {
    for (int i = 0; i < 1000; ++i)
      Type(session->calc, statement);
  });
}

// 2,000 Backspaces, erasing a line of 20 and typing it again each time.
double Backspaces(int width, int height) {
  std::unique_ptr<Session> session;
  return BestMs(FullScreen(session, width, height), [&] {
    for (int line = 0; line < 100; ++line) {
      Type(session->calc, u"12345678901234567890");
      for (int i = 0; i < 20; ++i)
        session->calc.KeyPress(kalvoro::kBackspaceChar);
    }
  });
}

void PrintPair(const char* what, double large, double design, double goal) {
  std::printf("%-34s %9.2f ms at %d x %d, %8.2f ms at %d x %d: %5.2fx (goal %.0fx)\n", what, large,
              kLargeWidth, kLargeHeight, design, kDesignWidth, kDesignHeight, large / design, goal);
}

long long Pixels(const QRegion& region) {
  long long pixels = 0;
  for (const QRect& r : region)
    pixels += static_cast<long long>(r.width()) * r.height();
  return pixels;
}

void SendKey(QWidget& window, int key, const QString& text) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(&window, &event);
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
}

// The pixels the real window asks Qt to repaint for one key of each kind, on a full screen.
void RepaintRequests() {
  kalvoro::QtCalcWindow window;
  window.resize(kLargeWidth, kLargeHeight);
  window.show();
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents();
  const kalvoro::CalculatorView view = window.GetCalculator().View();
  const long long grid = static_cast<long long>(view.Columns()) * 8 * view.Rows() * 14;
  for (int i = 0; i < 100; ++i) {
    for (const QChar c : QStringLiteral("12+34\r\r"))
      SendKey(window, c == u'\r' ? int{Qt::Key_Return} : c.unicode(), QString(c));
  }
  for (const QChar c : QStringLiteral("12+3"))
    SendKey(window, c.unicode(), QString(c));
  const auto report = [&](const char* what, int key, const QString& text) {
    window.GetCalculator().WindowForTesting().SetTimerEnabled(false);  // no blink in between
    SendKey(window, key, text);
    const auto print = [&](const char* line, long long pixels) {
      std::printf("%-34s %9lld pixels of %lld in the grid: %.5f of it\n", line, pixels, grid,
                  static_cast<double>(pixels) / static_cast<double>(grid));
    };
    print(what, Pixels(window.LastRepaintRequest()));
    // A scroll moves the pixels that stay on the screen rather than repainting them.
    const kalvoro::QtCalcWindow::RowMove& move = window.LastMove();
    if (move.shift != 0) {
      print("  moved, not repainted", static_cast<long long>(move.area.width()) *
                                          std::max(move.area.height() - move.shift, 0));
    }
  };
  report("repaint: a typed character", Qt::Key_4, QStringLiteral("4"));
  report("repaint: Backspace", Qt::Key_Backspace, QStringLiteral("\b"));
  report("repaint: Enter with a scroll", Qt::Key_Return, QStringLiteral("\r"));
}

// Every cell of the largest grid redrawn with other codes than it shows, beside a fill of an
// image of the same size.
void FullRedraw() {
  constexpr int kColumns = 151;
  constexpr int kRows = 217;  // 32,767 cells
  kalvoro::ClientCanvas canvas;
  canvas.Resize(kColumns * 8, kRows * 14);
  canvas.SetCellGeometry({8, 14, 0, 1});
  std::vector<std::int16_t> rows[2];
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kColumns; ++i)
      rows[k].push_back(static_cast<std::int16_t>(u'!' + (i + k) % 94));
  }
  // The fill is of the canvas's own image format.
  QImage image(kColumns * 8, kRows * 14, canvas.Image().format());
  constexpr int kEach = 20;
  int turn = 0;
  const auto redrawChanged = [&] {
    for (int n = 0; n < kEach; ++n, ++turn) {
      for (int row = 0; row < kRows; ++row)
        canvas.DrawCells({0, row}, rows[turn & 1]);
    }
    // Whatever is held back written, as a repaint would find it.
    (void)canvas.Cells().Pixels();
  };
  const auto fillImage = [&] {
    for (int n = 0; n < kEach; ++n)
      image.fill(Qt::black);
  };
  // Nothing changed: the last redraw drew the codes of the turn before this one.
  const auto redrawUnchanged = [&] {
    for (int n = 0; n < kEach; ++n) {
      for (int row = 0; row < kRows; ++row)
        canvas.DrawCells({0, row}, rows[(turn + 1) & 1]);
    }
  };
  // In turns, so that the redraws and the fill they are set against meet the same machine;
  // the best turn of each counts.
  double redraw = 1e300;
  double fill = 1e300;
  double unchanged = 1e300;
  for (int round = 0; round < 15; ++round) {
    redraw = std::min(redraw, BestMs([] {}, redrawChanged) / kEach);
    fill = std::min(fill, BestMs([] {}, fillImage) / kEach);
    unchanged = std::min(unchanged, BestMs([] {}, redrawUnchanged) / kEach);
  }
  std::printf("%-34s %9.3f ms, a plain fill %.3f ms: %.2fx (goal 2x)\n",
              "redraw of 32,767 changed cells", redraw, fill, redraw / fill);
  std::printf("%-34s %9.3f ms: %.2fx the fill\n", "redraw of 32,767 unchanged cells", unchanged,
              unchanged / fill);
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  PrintPair("1,000 statements 12+34", Statements(kLargeWidth, kLargeHeight, u"12+34\r\r"),
            Statements(kDesignWidth, kDesignHeight, u"12+34\r\r"), 2);
  // The q's descender reaches into the row below: the rows it reaches are drawn again, not all.
  PrintPair("1,000 statements sqr(16)", Statements(kLargeWidth, kLargeHeight, u"sqr(16)\r\r"),
            Statements(kDesignWidth, kDesignHeight, u"sqr(16)\r\r"), 2);
  PrintPair("2,000 Backspaces", Backspaces(kLargeWidth, kLargeHeight),
            Backspaces(kDesignWidth, kDesignHeight), 2);
  RepaintRequests();
  FullRedraw();
  return 0;
}
