// How long evaluations take, short and at the longest statement the evaluator accepts, and what
// one trace line costs when the trace is already long.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "calc/evaluator.h"
#include "state/mod_state.h"

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace {

constexpr std::size_t kLongestStatement = 32767;

// The evaluator keeps every trace line, so a long benchmark starts afresh now and then to keep
// the trace from growing without bound.
class Calculator {
 public:
  Calculator() { Reset(); }
  void Reset() {
    state_ = std::make_unique<kalvoro::modState>();
    state_->ResetToFirstRun();
    calc_ = std::make_unique<kalvoro::modCalc>(*state_);
  }
  kalvoro::modCalc& Calc() { return *calc_; }
  void EndStatement() { calc_->trace.EndStatement(); }

 private:
  std::unique_ptr<kalvoro::modState> state_;
  std::unique_ptr<kalvoro::modCalc> calc_;
};

// "1+1+...+1" of the given length (odd, so it ends in a digit).
std::u16string RepeatedSum(std::size_t length, char16_t op) {
  std::u16string text;
  text.reserve(length);
  while (text.size() + 2 <= length) {
    text += u'1';
    text += op;
  }
  text += u'1';
  return text;
}

void ReportPeakMemory(benchmark::State& state) {
#if defined(__unix__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
#else
  (void)state;
#endif
}

void RunStatement(benchmark::State& state, const std::u16string& text, int statementsPerReset) {
  Calculator calculator;
  int statements = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calculator.Calc().Evaluate(text, 1));
    calculator.EndStatement();
    if (++statements == statementsPerReset) {
      state.PauseTiming();
      calculator.Reset();
      statements = 0;
      state.ResumeTiming();
    }
  }
  ReportPeakMemory(state);
}

void BM_EvaluateShortStatement(benchmark::State& state) {
  RunStatement(state, u"(1+2)*3-sin(pi/6)", 10000);
}
BENCHMARK(BM_EvaluateShortStatement);

void BM_EvaluateLongestSum(benchmark::State& state) {
  RunStatement(state, RepeatedSum(kLongestStatement, u'+'), 8);
}
BENCHMARK(BM_EvaluateLongestSum)->Unit(benchmark::kMillisecond);

// Every call scans the whole text for "+" and "-" before it finds its "*".
void BM_EvaluateLongestProduct(benchmark::State& state) {
  RunStatement(state, RepeatedSum(kLongestStatement, u'*'), 8);
}
BENCHMARK(BM_EvaluateLongestProduct)->Unit(benchmark::kMillisecond);

// Every call scans its text three times before it peels one pair.
void BM_EvaluateDeepestParentheses(benchmark::State& state) {
  std::u16string text(kLongestStatement / 2, u'(');
  text += u'1';
  text.append(kLongestStatement / 2, u')');
  RunStatement(state, text, 8);
}
BENCHMARK(BM_EvaluateDeepestParentheses)->Unit(benchmark::kMillisecond);

// One trace line when the trace already holds state.range(0) lines.
void BM_TraceLine(benchmark::State& state) {
  kalvoro::EvaluationTrace trace;
  const kalvoro::TextSlice text{trace.AddSource(u"1+2*3"), 0, 5, false};
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    if (trace.traceCount == 32767) trace.traceCount = 0;
    trace.TraceCall(text, 1);
  }
  for (auto _ : state) {
    if (trace.traceCount == 32767) trace.traceCount = 0;
    trace.TraceCall(text, 1);
  }
  ReportPeakMemory(state);
}
BENCHMARK(BM_TraceLine)->Arg(10)->Arg(1000000);

}  // namespace
