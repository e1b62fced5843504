#include "screen/calc_window.h"

#include <algorithm>

#include "calc/decimal_text.h"

namespace kalvoro {
GridCounts CountCells(int clientWidth, int clientHeight, int cellWidth, int cellHeight) {
  int columns = std::clamp(clientWidth / cellWidth, 1, kMaxCells);
  int rows = std::max(clientHeight / cellHeight, 0);
  if (columns * std::max(rows, 1) > kMaxCells) rows = kMaxCells / columns;
  return GridCounts{columns, rows};
}

void frmCalc::ShowRadixInTitle() {
  title_ = RadixTitle(state_.radixMode);
  window_.SetTitle(title_);
}

GridCounts frmCalc::CountClientCells() const {
  // Width first, then height: the order the window is asked in is part of what it sees.
  const int width = window_.ClientWidth();
  const int height = window_.ClientHeight();
  return CountCells(width, height, screen_.CellWidth(), screen_.CellHeight());
}

void frmCalc::AllocateBoard(const GridCounts& counts) {
  screen_.Allocate(counts.columns, std::max(counts.rows, 1));
}

void frmCalc::PlaceBorderLines() {
  const int x = screen_.Columns() * screen_.CellWidth();
  const int y = screen_.Rows() * screen_.CellHeight();
  window_.SetBorderLines({.line1 = {x, 0, x, y}, .line2 = {0, y, x, y}});
}

void frmCalc::SetTimerEnabled(bool enabled) {
  timerEnabled_ = enabled;
  window_.SetTimerEnabled(enabled);
}

void frmCalc::Load() {
  screen_.SetCellGeometry(8, 14, 0, 1);
  screen_.SetResultShown(false);
  state_.radixMode = Radix::Decimal;
  // Before the stored geometry is applied: a size it notifies draws cells at once.
  window_.SetCellGeometry(
      {screen_.CellWidth(), screen_.CellHeight(), screen_.TextOffsetX(), screen_.TextOffsetY()});
  LoadSettings();
  if (ended_) return;  // a close ran inside a nested Resize
  ShowRadixInTitle();
  AllocateBoard(CountClientCells());
  PlaceBorderLines();
  window_.SetCursorBlockSize(screen_.CellWidth(), screen_.CellHeight());
  window_.SetWindowState(WindowState::Normal);
  board_.RedrawBoard();
}

void frmCalc::Resize() {
  // Size notifications can come before Load has set the cell size; there is no grid to fit yet.
  if (screen_.CellWidth() == 0 || screen_.CellHeight() == 0) return;
  window_.YieldToPendingEvents();
  // What the yield ran may have closed the window, or typed, or resized it again.
  if (ended_) return;
  if (window_.GetWindowState() == WindowState::Minimized) return;
  const GridCounts counts = CountClientCells();
  if (counts.columns == screen_.Columns() && counts.rows == screen_.Rows()) return;

  // The labels show the new size before the board is rebuilt.
  debug_.SetTxtbWidth(DecimalText(counts.columns));
  debug_.SetTxtbHeight(DecimalText(std::max(counts.rows, 1)));
  AllocateBoard(counts);
  board_.RedrawBoard();
  PlaceBorderLines();
  cursor_.SetBlockVisible(false);
  cursor_.MoveCursor(0);
}

SettingsWriteResult frmCalc::Unload() {
  // The program ends whatever happens to the file; the saves after each change have kept it.
  SettingsWriteResult saved = SaveForClosing();
  EndProgram();
  return saved;
}

SettingsWriteResult frmCalc::SaveForClosing() {
  // Restored first, so that the saved size and place are the normal window's.
  if (window_.GetWindowState() != WindowState::Normal) {
    window_.SetWindowState(WindowState::Normal);
  }
  return SaveSettings();
}

SettingsWriteResult frmCalc::SaveSettings() {
  return state_.SaveSettings({window_.OuterWidthTwips(), window_.OuterHeightTwips(),
                              window_.LeftTwips(), window_.TopTwips()},
                             settings_);
}

void frmCalc::LoadSettings() {
  lastLoad_ = state_.LoadSettings(settings_);
  const StoredGeometry& geometry = lastLoad_.geometry;
  // Each change of size may resize the window at once, which rebuilds the grid, or runs queued
  // events that end the program.
  if (geometry[0]) window_.SetOuterWidthTwips(*geometry[0]);
  if (ended_) return;
  if (geometry[1]) window_.SetOuterHeightTwips(*geometry[1]);
  if (ended_) return;
  if (geometry[2]) window_.SetLeftTwips(*geometry[2]);
  if (geometry[3]) window_.SetTopTwips(*geometry[3]);
}

void frmCalc::Exit() {
  // The key's error path reports it, and the program goes on.
  if (!SaveSettings().written) Raise(ErrorNumber::PathFileAccess);
  EndProgram();
}

void frmCalc::EndProgram() {
  ended_ = true;
  window_.EndProgram();
}

}  // namespace kalvoro
