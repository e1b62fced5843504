// The calculator window's own behaviour: start-up, following the window's size, the title for
// each output base, and closing.
#pragma once

#include <cstdint>
#include <string>

#include "debugwin/watch.h"
#include "screen/board.h"
#include "screen/board_grid.h"
#include "screen/cursor.h"
#include "screen/window_host.h"
#include "state/mod_state.h"
#include "state/settings_store.h"

namespace kalvoro {

struct GridCounts {
  int columns;
  int rows;  // before the at-least-one rule
};

// Columns and rows for a client area. A client narrower than one cell still gets one column, and
// a large client is cut to at most 32,767 cells, keeping the grid in the top-left.
GridCounts CountCells(int clientWidth, int clientHeight, int cellWidth, int cellHeight);

class frmCalc {
 public:
  frmCalc(Board& screen, WindowHost& window, watch& debug, modBoard& board, modCursor& cursor,
          modState& state, SettingsStore& settings)
      : screen_(screen),
        window_(window),
        debug_(debug),
        board_(board),
        cursor_(cursor),
        state_(state),
        settings_(settings) {}

  // Tells the window the cell geometry, applies the settings file and builds and draws the grid.
  // Applying a stored size may run Resize inside.
  void Load();
  // Lets queued events run, then rebuilds and redraws the grid if the cell count changed.
  void Resize();
  // Closing: restores the normal window, saves and ends; the program ends even when the file
  // could not be written.
  SettingsWriteResult Unload();
  // Unload's steps before the end, for a host that asks what to do when the save fails; the
  // program goes on until EndProgram.
  SettingsWriteResult SaveForClosing();

  // Sets the title naming the output base.
  void ShowRadixInTitle();
  // The "exit" command: saves and ends at once, without the closing steps. When the file cannot
  // be written it raises, and the program goes on.
  void Exit();
  // Writes the settings file with the window's live geometry.
  SettingsWriteResult SaveSettings();
  // Reads the settings file again and applies it.
  void LoadSettings();
  // How the last LoadSettings went.
  const LoadedSettings& LastSettingsLoad() const { return lastLoad_; }
  // Ends the program at once; nothing after this reaches the calculator.
  void EndProgram();
  bool Ended() const { return ended_; }

  // Timer1: the core keeps its flag rather than asking the window.
  void SetTimerEnabled(bool enabled);
  bool TimerEnabled() const { return timerEnabled_; }
  // The title last set; empty until the first.
  const std::u16string& Title() const { return title_; }

 private:
  GridCounts CountClientCells() const;
  // A new blank grid for the counts, the cursor on cell 0.
  void AllocateBoard(const GridCounts& counts);
  void PlaceBorderLines();

  Board& screen_;
  WindowHost& window_;
  watch& debug_;
  modBoard& board_;
  modCursor& cursor_;
  modState& state_;
  SettingsStore& settings_;
  LoadedSettings lastLoad_;
  bool ended_ = false;
  bool timerEnabled_ = true;  // as the window's timer starts
  std::u16string title_;
};

}  // namespace kalvoro
