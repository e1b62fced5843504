// Enter on a line: the logical line is read back from the board, classified, and run as a
// command here or handed on as an assignment or an expression.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/interpreter_screen.h"
#include "interpreter/result_output.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"
#include "state/mod_state.h"

namespace kalvoro {

enum StatementKind : std::int16_t { kExpression = 0, kAssignment = 1, kCommand = 2 };

// The logical line holding the cursor, every space dropped and lower-cased.
std::u16string ReadLogicalLine(const Board& screen);

// Whether a whole lower-case line is one of the commands.
bool IsCommandWord(std::u16string_view text);

// Lower-cases `text` in place and tells what kind of statement it is.
std::int16_t ClassifyLine(std::u16string& text);

// Lower case as the statement reader makes it: ASCII, Latin-1 and full-width letters.
std::u16string LowerCase(std::u16string_view text);

class StatementRunner {
 public:
  StatementRunner(const InterpreterScreen& screen, frmCalc& form, modState& variables,
                  ResultOutput& output)
      : screen_(screen), form_(form), variables_(variables), output_(output) {}

  void RunLine();

 private:
  void RunCommand(const std::u16string& word);
  void SetRadix(Radix radixMode);

  InterpreterScreen screen_;
  frmCalc& form_;
  modState& variables_;
  ResultOutput& output_;
};

}  // namespace kalvoro
