// Assignments and expressions: the name checks and their messages, the evaluation, and the
// result printed in the current output base.
#pragma once

#include <string>
#include <string_view>

#include "calc/evaluator.h"
#include "calc/value.h"
#include "interpreter/interpreter_screen.h"
#include "state/mod_state.h"

namespace kalvoro {

// The text that continues a calculation from the answer after an operator key: the plain digits
// in the output base, with its prefix and no filling.
std::u16string AnswerText(const Value& answer, Radix radixMode);

class ResultOutput {
 public:
  ResultOutput(const InterpreterScreen& screen, modState& variables, modCalc& calc)
      : screen_(screen), variables_(variables), calc_(calc) {}

  // `statement` is lower case without spaces and holds a "=" after its first character.
  void RunAssignment(std::u16string_view statement);
  void RunExpression(std::u16string_view statement);

  // The last expression's value as printed (its whole part outside decimal), Null after a
  // failure.
  const Value& ResultValue() const { return resultValue_; }
  // A key that failed leaves no answer to continue from, and no result row to copy.
  void ForgetResult() {
    resultValue_ = Value::Null();
    screen_.cells.SetResultRow(std::nullopt);
  }
  // The last assignment's right side.
  const Value& AssignedValue() const { return assignedValue_; }

 private:
  void PrintMessage(std::u16string_view message);
  void PrintResult();
  void PrintGrouped(std::u16string_view prefix, const std::u16string& digits);
  // Sets off the lines of a finished statement in the trace.
  void EndTrace() { calc_.trace.EndStatement(); }

  InterpreterScreen screen_;
  modState& variables_;
  modCalc& calc_;
  Value resultValue_;
  Value assignedValue_;
};

}  // namespace kalvoro
