// What the line interpreter works on: the screen, the window, the variables and the evaluator,
// and its own two value slots.
#pragma once

#include "calc/evaluator.h"
#include "calc/value.h"
#include "screen/window_host.h"
#include "screen/board.h"
#include "screen/calc_window.h"
#include "screen/cursor.h"
#include "screen/screen_state.h"
#include "state/mod_state.h"

namespace kalvoro {

struct InterpreterContext {
  ScreenState& screen;
  WindowHost& window;
  modBoard& board;
  modCursor& cursor;
  frmCalc& form;
  modState& variables;
  modCalc& calc;
  // The last expression's value as printed (its whole part outside decimal), Null after a
  // failure; and the last assignment's right side.
  Value& resultValue;
  Value& assignedValue;

  // Sets off the lines of a finished statement in the trace.
  void EndTrace() { calc.trace.EndStatement(); }
};

}  // namespace kalvoro
