// Everything a host, a script or a test may read of the calculator, and nothing it may change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/trace.h"
#include "calc/value.h"
#include "debugwin/watch.h"
#include "interpreter/result_output.h"
#include "screen/board_grid.h"
#include "screen/calc_window.h"
#include "screen/cursor.h"
#include "screen/selection.h"
#include "screen/window_host.h"
#include "state/mod_state.h"

namespace kalvoro {

class Calculator;

class CalculatorView {
 public:
  // The grid: all N+1 codes (element N holds 0), a row's codes as text with the marker as 13,
  // and its size.
  std::span<const std::int16_t> Cells() const { return board_.Cells(); }
  std::u16string RowText(int row) const;
  int Columns() const { return board_.Columns(); }
  int Rows() const { return board_.Rows(); }
  // A cell's size in client pixels; 0 until Load has set it.
  int CellWidth() const { return board_.CellWidth(); }
  int CellHeight() const { return board_.CellHeight(); }

  std::int16_t Locate() const { return board_.Locate(); }
  std::int16_t ResultShown() const { return board_.ResultShown(); }  // 0 false, -1 true
  bool Ended() const { return form_.Ended(); }
  // Nothing while the board is whole; else which of its rules is broken.
  std::optional<std::string> BoardInvariantViolation() const { return board_.InvariantViolation(); }

  // The output base results print in.
  Radix RadixMode() const { return variables_.radixMode; }
  const std::array<VarEntry, modState::kEntryCount>& VarTable() const {
    return variables_.varTable;
  }
  Value LookupVariable(std::u16string_view name) const { return variables_.LookupVariable(name); }
  const EvaluationTrace& Trace() const { return trace_; }
  // The settings file: why a load found it damaged (from the first such load, so a window
  // marks it until it closes), empty while none did; the variables the last save found no room
  // for, another program's having filled the file.
  const std::string& SettingsFileDamage() const { return variables_.SettingsFileDamage(); }
  const std::vector<std::u16string>& VariablesLeftOut() const {
    return variables_.VariablesLeftOut();
  }
  // The hidden debug window's labels and its Text1.
  const watch& DebugWindow() const { return debugWindow_; }

  // The last expression's value as printed, Null after a failure; the last assignment's.
  const Value& ResultValue() const { return output_.ResultValue(); }
  const Value& AssignedValue() const { return output_.AssignedValue(); }

  // What the calculator last set on its window: the title, Timer1 and the cursor block (its
  // top-left corner in client pixels).
  const std::u16string& Title() const { return form_.Title(); }
  bool TimerEnabled() const { return form_.TimerEnabled(); }
  bool CursorVisible() const { return cursor_.BlockVisible(); }
  int CursorLeft() const { return cursor_.BlockLeft(); }
  int CursorTop() const { return cursor_.BlockTop(); }

  // The selected cells, nothing when none are; the text a copy of them gives.
  const std::optional<CellRange>& Selection() const { return selection_; }
  std::optional<std::u16string> SelectionText() const;
  // The last result as its rows show it now, from the row it was printed on to the end of that
  // logical line, without the blanks around it; nothing once no result row is left (after a
  // failed statement, a clear screen, a new grid, or when it has scrolled away).
  std::optional<std::u16string> LastResultText() const;

  // What the window reports of itself.
  int ClientWidth() const { return window_.ClientWidth(); }
  int ClientHeight() const { return window_.ClientHeight(); }
  WindowState GetWindowState() const { return window_.GetWindowState(); }

 private:
  friend class Calculator;
  CalculatorView(const Board& board, const frmCalc& form, const modCursor& cursor,
                 const modState& variables, const EvaluationTrace& trace, const watch& debugWindow,
                 const ResultOutput& output, const WindowFrame& window,
                 const std::optional<CellRange>& selection)
      : board_(board),
        form_(form),
        cursor_(cursor),
        variables_(variables),
        trace_(trace),
        debugWindow_(debugWindow),
        output_(output),
        window_(window),
        selection_(selection) {}

  const Board& board_;
  const frmCalc& form_;
  const modCursor& cursor_;
  const modState& variables_;
  const EvaluationTrace& trace_;
  const watch& debugWindow_;
  const ResultOutput& output_;
  const WindowFrame& window_;
  const std::optional<CellRange>& selection_;
};

}  // namespace kalvoro
