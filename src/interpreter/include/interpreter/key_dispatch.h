// Typed characters: Backspace deletes on the board, Enter runs the line (or, right after a
// result, only opens a new row), every other code is written at the cursor, continuing from the
// answer when it is an operator typed right after a result.
#pragma once

#include <cstdint>

#include "calc/trace.h"
#include "interpreter/interpreter_screen.h"
#include "interpreter/result_output.h"
#include "interpreter/statement.h"
#include "state/mod_state.h"

namespace kalvoro {

class KeyDispatch {
 public:
  KeyDispatch(const InterpreterScreen& screen, EvaluationTrace& trace, const modState& variables,
              ResultOutput& output, StatementRunner& statements)
      : screen_(screen),
        trace_(trace),
        variables_(variables),
        output_(output),
        statements_(statements) {}

  // Handles one character under one error trap: any runtime error abandons the key, prints
  // " EX Error" and opens a new row.
  void HandleKey(std::int16_t key);

 private:
  void Backspace();
  void EnterAfterResult();
  void OrdinaryCharacter(std::int16_t key);
  void ErrorPath();

  InterpreterScreen screen_;
  EvaluationTrace& trace_;
  const modState& variables_;
  ResultOutput& output_;
  StatementRunner& statements_;
};

}  // namespace kalvoro
