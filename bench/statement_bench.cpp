// A statement late in a long session costs what one early in it does: nothing the calculator
// keeps (the trace, the board, the variables) makes later statements slower.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <string_view>

#include "debugwin/watch.h"
#include "interpreter/calculator.h"
#include "qt/headless_host.h"
#include "screen/key_codes.h"

namespace {

void TypeLine(kalvoro::Calculator& calc, std::u16string_view line) {
  for (char16_t key : line)
    calc.KeyPress(static_cast<std::int16_t>(key));
  calc.KeyPress(kalvoro::kEnterChar);
  calc.KeyPress(kalvoro::kEnterChar);  // the Enter after a result only opens a new row
}

// Statements alternate between an assignment and an expression that prints its result.
void TypeStatement(kalvoro::Calculator& calc, std::int64_t number) {
  TypeLine(calc, number % 2 == 0 ? u"x=x+(2*3-1)/4" : u"sin(x)*&hff+ans");
}

// Times statements number N+1 to N+100 of a session on the design-size screen.
void BM_StatementAfter(benchmark::State& state) {
  kalvoro::HeadlessWindowHost host(178, 186);
  kalvoro::NullDebugWindowHost debugHost;
  kalvoro::Calculator calc(host, debugHost);
  calc.Load();
  std::int64_t number = 0;
  while (number < state.range(0))
    TypeStatement(calc, number++);
  for (auto _ : state)
    TypeStatement(calc, number++);
}
BENCHMARK(BM_StatementAfter)->Arg(10)->Arg(10000)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
