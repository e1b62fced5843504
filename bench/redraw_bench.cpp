// What a full redraw of the largest grid costs through the real window and its client image,
// beside a plain fill of an image of the same size, and what the debug window's cursor label
// costs when a redraw writes it once per cell.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "debugwin/watch.h"
#include "qt/qt_calc_window.h"
#include "qt/qt_debug_window.h"
#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"

namespace {

// 151 x 217 cells: exactly the 32,767 cells a grid may have.
constexpr int kClientWidth = 151 * 8;
constexpr int kClientHeight = 217 * 14;

void ProcessEvents() {
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents();
}

// Every cell blank, or every cell a character, each row ending in its marker.
void FillBoard(kalvoro::Board& board, bool characters) {
  const int cells = board.CellCount();
  for (int i = 0; i < cells; ++i) {
    const bool marker = (i + 1) % board.Columns() == 0;
    board.SetCell(
        i, marker ? kalvoro::kLineEndMarker
                  : (characters ? static_cast<std::int16_t>(u'!' + i % 94) : kalvoro::kBlank));
  }
}

void FillClientImage(benchmark::State& state) {
  // The client image's own format: one grey byte a pixel.
  QImage image(kClientWidth, kClientHeight, QImage::Format_Grayscale8);
  for (auto _ : state) {
    image.fill(Qt::black);
    benchmark::DoNotOptimize(image.constBits());
    benchmark::ClobberMemory();
  }
}

void RedrawBoard(benchmark::State& state, kalvoro::QtCalcWindow& window, bool characters,
                 bool withRepaint) {
  const kalvoro::CalculatorView view = window.GetCalculator().View();
  if (view.Columns() * view.Rows() != 32767) {
    state.SkipWithError("the grid is not at its largest");
    return;
  }
  // A board of the window's size drawn as the calculator's own redraw draws it, with the
  // debug window's label written once per cell.
  kalvoro::Board board;
  board.SetCellGeometry(8, 14, 0, 1);
  board.Allocate(view.Columns(), view.Rows());
  kalvoro::watch debugWindow(window.DebugWindow());
  kalvoro::modCursor cursor(board, window);
  kalvoro::modBoard drawing(board, window, debugWindow, cursor);
  FillBoard(board, characters);
  for (auto _ : state) {
    drawing.RedrawBoard();
    // Optionally the repaint and the label refresh that follow once the event is over.
    if (withRepaint) QCoreApplication::processEvents();
    benchmark::ClobberMemory();
  }
  ProcessEvents();
}

void LabLocateWrites(benchmark::State& state) {
  kalvoro::QtDebugWindow host;
  kalvoro::watch contents(host);
  host.SetContents(&contents);
  const auto writes = static_cast<int>(state.range(0));
  const std::u16string texts[] = {u"12345", u"12346"};
  for (auto _ : state) {
    for (int i = 0; i < writes; ++i)
      contents.SetLabLocate(texts[i & 1]);
    host.Refresh();
  }
  state.SetItemsProcessed(state.iterations() * writes);
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  kalvoro::QtCalcWindow window;
  window.show();
  window.resize(kClientWidth, kClientHeight);
  ProcessEvents();

  const auto ms = benchmark::kMillisecond;
  benchmark::RegisterBenchmark("FillClientImage", FillClientImage)->Unit(ms);
  benchmark::RegisterBenchmark("RedrawBlankBoard", RedrawBoard, std::ref(window), false, false)
      ->Unit(ms);
  benchmark::RegisterBenchmark("RedrawFullBoard", RedrawBoard, std::ref(window), true, false)
      ->Unit(ms);
  benchmark::RegisterBenchmark("RedrawFullBoardAndRepaint", RedrawBoard, std::ref(window), true,
                               true)
      ->Unit(ms);
  benchmark::RegisterBenchmark("LabLocateWrites", LabLocateWrites)->Arg(1)->Arg(286)->Arg(32767);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
