// The whole calculator as one object graph: the hosts drive it through the window's events.
#pragma once

#include <cstdint>

#include "calc/evaluator.h"
#include "debugwin/watch.h"
#include "interpreter/interpreter_context.h"
#include "interpreter/key_dispatch.h"
#include "interpreter/result_output.h"
#include "interpreter/statement.h"
#include "platform/debug_window_host.h"
#include "platform/window_host.h"
#include "screen/board.h"
#include "screen/calc_window.h"
#include "screen/cursor.h"
#include "screen/editing_keys.h"
#include "screen/screen_state.h"
#include "state/mod_state.h"

namespace kalvoro {

class Calculator {
 public:
  Calculator(WindowHost& window, DebugWindowHost& debugHost);
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  // The window's events. After the program has ended they do nothing.
  void Load();
  void Resize();
  void Unload();
  void KeyDown(std::int16_t keyCode);
  // A character from the key-press event; it passes only while no input method is composing.
  void KeyPress(std::int16_t charCode);
  void TimerTick();

  bool Ended() const { return window.Ended(); }

  ScreenState screen;
  modState variables;
  modCalc calc{variables};
  watch debugWindow;
  modCursor cursor;
  modBoard board;
  frmCalc window;
  EditingKeys editingKeys;

  // The interpreter's two value slots: the last expression's value and the last assignment's.
  Value resultValue;
  Value assignedValue;

 private:
  WindowHost& host_;
  InterpreterContext interpreter_;
  ResultOutput resultOutput_;
  StatementRunner statements_;
  KeyDispatch keyDispatch_;
};

}  // namespace kalvoro
