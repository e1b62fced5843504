// The expression evaluator. It builds no tokens and no tree: each call splits its text at the
// loosest operator outside parentheses, or peels one layer (a sign, a pair of parentheses, a
// function name, a radix prefix), or reads a leaf, and hands what is left to a nested call.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "calc/operator_search.h"
#include "calc/random.h"
#include "calc/trace.h"
#include "calc/value.h"
#include "calc/variable_reader.h"

namespace kalvoro {

// Whether `name` is one of the evaluator's functions, "rnd" among them.
bool IsFunctionName(std::u16string_view name);

class modCalc {
 public:
  explicit modCalc(const VariableReader& variables) : variables_(variables) {}

  // The value of an expression text, or Null when it has none. Never raises: every runtime error
  // inside an evaluation becomes Null. Every nested call writes its own trace line first.
  [[nodiscard]] Value Evaluate(std::u16string_view text, std::int16_t depth);

  EvaluationTrace trace;
  RandomGenerator random;

 private:
  struct Frame;
  class Step;

  [[nodiscard]] Value EvaluateOnStack(std::u16string_view text, std::int16_t depth);
  Step StartCall(Frame& frame);
  [[nodiscard]] std::optional<OperatorMatch> FindOperator(const TextSlice& slice,
                                                          const SliceView& view);

  const VariableReader& variables_;
  std::unordered_map<std::uint32_t, OperatorIndex> operatorIndexes_;  // for the current call only
};

}  // namespace kalvoro
