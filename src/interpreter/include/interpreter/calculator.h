// The whole calculator as one object graph: the hosts drive it through the window's events.
#pragma once

#include <cstdint>

#include "calc/evaluator.h"
#include "debugwin/debug_window_host.h"
#include "debugwin/watch.h"
#include "interpreter/interpreter_context.h"
#include "interpreter/key_dispatch.h"
#include "interpreter/result_output.h"
#include "interpreter/statement.h"
#include "screen/board.h"
#include "screen/calc_window.h"
#include "screen/cursor.h"
#include "screen/editing_keys.h"
#include "screen/screen_state.h"
#include "screen/window_host.h"
#include "state/mod_state.h"
#include "state/settings_store.h"

namespace kalvoro {

class Calculator {
 public:
  // Without a settings store of its own the calculator keeps its settings file in memory.
  Calculator(WindowHost& window, DebugWindowHost& debugHost);
  Calculator(WindowHost& window, DebugWindowHost& debugHost, SettingsStore& settings);
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  // The window's events. After the program has ended they do nothing.
  void Load();
  void Resize();
  // False when the settings file could not be written on the way out.
  bool Unload();
  void KeyDown(std::int16_t keyCode);
  // A character from the key-press event; it passes only while no input method is composing.
  void KeyPress(std::int16_t charCode);
  void TimerTick();

  // Writes the settings file now: the host's delayed save, a signal, the desktop session
  // ending. False when the file could not be written.
  bool SaveSettingsNow();
  // The debug window's Command1: frees the user variables, saves, and loads the file again.
  void ResetFromDebugWindow();
  // How the last read of the settings file went, for the host to report.
  const LoadedSettings& LastSettingsLoad() const { return window.LastSettingsLoad(); }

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
  // Runs one of the window's events and tells the hosts what it changed.
  template <typename Event>
  void Handle(Event&& event);

  MemorySettingsStore ownSettings_;  // used when no store is given
  WindowHost& host_;
  InterpreterContext interpreter_;
  ResultOutput resultOutput_;
  StatementRunner statements_;
  KeyDispatch keyDispatch_;
};

}  // namespace kalvoro
