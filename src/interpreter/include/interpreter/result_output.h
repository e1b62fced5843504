// Assignments and expressions: the name checks and their messages, the evaluation, and the
// result printed in the current output base.
#pragma once

#include <string>
#include <string_view>

#include "interpreter/interpreter_context.h"

namespace kalvoro {

// The text that continues a calculation from the answer after an operator key: the plain digits
// in the output base, with its prefix and no filling.
std::u16string AnswerText(const Value& answer, std::u16string_view radixMode);

class ResultOutput {
 public:
  explicit ResultOutput(InterpreterContext& context) : context_(context) {}

  // `statement` is lower case without spaces and holds a "=" after its first character.
  void RunAssignment(std::u16string_view statement);
  void RunExpression(std::u16string_view statement);

 private:
  void PrintMessage(std::u16string_view message);
  void PrintResult();
  void PrintGrouped(std::u16string_view prefix, const std::u16string& digits);

  InterpreterContext& context_;
};

}  // namespace kalvoro
