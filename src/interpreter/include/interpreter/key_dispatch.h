// Typed characters: Backspace deletes on the board, Enter runs the line (or, right after a
// result, only opens a new row), every other code is written at the cursor, continuing from the
// answer when it is an operator typed right after a result.
#pragma once

#include <cstdint>

#include "interpreter/interpreter_context.h"
#include "interpreter/statement.h"

namespace kalvoro {

class KeyDispatch {
 public:
  KeyDispatch(InterpreterContext& context, StatementRunner& statements)
      : context_(context), statements_(statements) {}

  // Handles one character under one error trap: any runtime error abandons the key, prints
  // " EX Error" and opens a new row.
  void HandleKey(std::int16_t key);

 private:
  void Backspace();
  void EnterAfterResult();
  void OrdinaryCharacter(std::int16_t key);
  void ErrorPath();

  InterpreterContext& context_;
  StatementRunner& statements_;
};

}  // namespace kalvoro
