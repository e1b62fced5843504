// Enter on a line: the logical line is read back from the board, classified, and run as a
// command here or handed on as an assignment or an expression.
#pragma once

#include <cstdint>
#include <string>

#include "interpreter/interpreter_context.h"
#include "interpreter/result_output.h"

namespace kalvoro {

enum StatementKind : std::int16_t { kExpression = 0, kAssignment = 1, kCommand = 2 };

// The logical line holding the cursor, every space dropped, trimmed and lower-cased.
std::u16string ReadLogicalLine(ScreenState& screen);

// Lower-cases `text` in place and tells what kind of statement it is.
std::int16_t ClassifyLine(std::u16string& text);

// Lower case as the statement reader makes it: ASCII, Latin-1 and full-width letters.
std::u16string LowerCase(std::u16string_view text);

class StatementRunner {
 public:
  StatementRunner(InterpreterContext& context, ResultOutput& output)
      : context_(context), output_(output) {}

  void RunLine();

 private:
  void RunCommand(const std::u16string& word);
  void SetRadix(std::u16string_view radixMode);

  InterpreterContext& context_;
  ResultOutput& output_;
};

}  // namespace kalvoro
