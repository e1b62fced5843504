// The whole calculator as one object graph: the hosts drive it through the window's events and
// read it through its view.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calc/evaluator.h"
#include "calc/trace.h"
#include "calc/value.h"
#include "debugwin/debug_window_host.h"
#include "debugwin/watch.h"
#include "interpreter/calculator_view.h"
#include "interpreter/interpreter_screen.h"
#include "interpreter/key_dispatch.h"
#include "interpreter/result_output.h"
#include "interpreter/statement.h"
#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"
#include "screen/cursor.h"
#include "screen/editing_keys.h"
#include "screen/selection.h"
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
  [[nodiscard]] bool Unload();
  // Unload in two steps, for a host that asks before it closes without the file: the closing
  // save, false when it failed, and then the end.
  [[nodiscard]] bool SaveForClosing();
  void EndProgram();
  void KeyDown(std::int16_t keyCode);
  // A character from the key-press event; it passes only while no input method is composing.
  void KeyPress(std::int16_t charCode);
  void TimerTick();

  // Writes the settings file now: the host's delayed save, a signal, the desktop session
  // ending. False when the file could not be written.
  [[nodiscard]] bool SaveSettingsNow();
  // The debug window's Command1: frees the user variables, saves, and loads the file again.
  void ResetFromDebugWindow();
  // How the last read of the settings file went, for the host to report.
  const LoadedSettings& LastSettingsLoad() const { return window_.LastSettingsLoad(); }

  // The selection: cells shown inverted, apart from the board and the cursor. It ends when the
  // board changes and when a key reaches the key handlers, modifier keys and the Menu key
  // excepted. A range is clamped onto the grid; nothing ends the selection.
  void Select(std::optional<CellRange> range);
  // What a mouse press at `anchor` dragged to `point` (client pixels) selects.
  void SelectDragged(SelectionUnit unit, ClientPoint anchor, ClientPoint point);
  void SelectAll();

  // Evaluates a text as a statement's expression would (depth 1) and closes its trace, so the
  // next evaluation counts from 1 again. Nothing is printed or stored.
  [[nodiscard]] Value Evaluate(std::u16string_view text);

  bool Ended() const { return window_.Ended(); }
  CalculatorView View() const;

  // For tests only: states no sequence of keys reaches, such as a board laid out cell by cell,
  // the cursor moved while a result shows, a trace count in the middle of a statement, or Timer1
  // disabled between events.
  Board& BoardForTesting() { return screen_; }
  EvaluationTrace& TraceForTesting() { return calc_.trace; }
  frmCalc& WindowForTesting() { return window_; }

 private:
  // Runs one of the window's events and tells the hosts what it changed.
  template <typename Event>
  void Handle(Event&& event);
  void EndSelection();
  void EndSelectionIfBoardChanged();

  MemorySettingsStore ownSettings_;  // used when no store is given
  WindowHost& host_;
  Board screen_;
  modState variables_;
  modCalc calc_{variables_};
  watch debugWindow_;
  modCursor cursor_;
  modBoard board_;
  frmCalc window_;
  EditingKeys editingKeys_;
  InterpreterScreen interpreterScreen_;
  ResultOutput resultOutput_;
  StatementRunner statements_;
  KeyDispatch keyDispatch_;
  std::optional<CellRange> selection_;
  std::uint64_t selectedRevision_ = 0;  // the board's revision when the selection was made
};

}  // namespace kalvoro
