#include "screen/calc_window.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace kalvoro {
std::optional<std::u16string> TitleForRadix(std::u16string_view radixMode) {
  if (radixMode == u"d") return u"Kalvoro v1.00 (10進数)";
  if (radixMode == u"h") return u"Kalvoro v1.00 (16進数)";
  if (radixMode == u"o") return u"Kalvoro v1.00 (8進数)";
  if (radixMode == u"b") return u"Kalvoro v1.00 (2進数)";
  return std::nullopt;
}

GridCounts CountCells(int clientWidth, int clientHeight, int cellWidth, int cellHeight) {
  int columns = std::clamp(clientWidth / cellWidth, 1, kMaxCells);
  int rows = std::max(clientHeight / cellHeight, 0);
  if (columns * std::max(rows, 1) > kMaxCells) rows = kMaxCells / columns;
  return GridCounts{columns, rows};
}

void frmCalc::ShowRadixInTitle() {
  if (std::optional<std::u16string> title = TitleForRadix(state_.radixMode)) {
    title_ = std::move(*title);
    window_.SetTitle(title_);
  }
}

GridCounts frmCalc::CountClientCells() const {
  // Width first, then height: the order the window is asked in is part of what it sees.
  const int width = window_.ClientWidth();
  const int height = window_.ClientHeight();
  return CountCells(width, height, screen_.cellWidth, screen_.cellHeight);
}

void frmCalc::SizeGrid() {
  const GridCounts counts = CountClientCells();
  screen_.bWidth = To16(counts.columns);
  screen_.bHeight = To16(std::max(counts.rows, 1));
}

void frmCalc::AllocateBoard() {
  screen_.board.assign(static_cast<std::size_t>(screen_.CellCount()) + 1, 0);
  board_.ClearBoard();
}

void frmCalc::PlaceBorderLines() {
  const int x = screen_.bWidth * screen_.cellWidth;
  const int y = screen_.bHeight * screen_.cellHeight;
  window_.SetBorderLines({.line1 = {x, 0, x, y}, .line2 = {0, y, x, y}});
}

void frmCalc::SetTimerEnabled(bool enabled) {
  timerEnabled_ = enabled;
  window_.SetTimerEnabled(enabled);
}

void frmCalc::Load() {
  screen_.locate = 0;
  screen_.cellWidth = 8;
  screen_.cellHeight = 14;
  screen_.textOffsetX = 0;
  screen_.textOffsetY = 1;
  screen_.resultShown = 0;
  state_.radixMode = std::u16string(1, u'd');
  // Before the stored geometry is applied: a size it notifies draws cells at once.
  window_.SetCellGeometry(
      {screen_.cellWidth, screen_.cellHeight, screen_.textOffsetX, screen_.textOffsetY});
  LoadSettings();
  if (ended_) return;  // a close ran inside a nested Resize
  ShowRadixInTitle();
  SizeGrid();
  AllocateBoard();
  PlaceBorderLines();
  window_.SetCursorBlockSize(screen_.cellWidth, screen_.cellHeight);
  window_.SetWindowState(WindowState::Normal);
  board_.RedrawBoard();
}

void frmCalc::Resize() {
  // Size notifications can come before Load has set the cell size; there is no grid to fit yet.
  if (screen_.cellWidth == 0 || screen_.cellHeight == 0) return;
  window_.YieldToPendingEvents();
  // What the yield ran may have closed the window, or typed, or resized it again.
  if (ended_) return;
  if (window_.GetWindowState() == WindowState::Minimized) return;
  const GridCounts counts = CountClientCells();
  if (counts.columns == screen_.bWidth && counts.rows == screen_.bHeight) return;

  SizeGrid();
  debug_.SetTxtbWidth(DecimalText(screen_.bWidth));
  debug_.SetTxtbHeight(DecimalText(screen_.bHeight));
  screen_.locate = 0;
  AllocateBoard();
  board_.RedrawBoard();
  PlaceBorderLines();
  cursor_.SetBlockVisible(false);
  cursor_.MoveCursor(0);
}

bool frmCalc::Unload() {
  // Restored first, so that the saved size and place are the normal window's.
  if (window_.GetWindowState() != WindowState::Normal) {
    window_.SetWindowState(WindowState::Normal);
  }
  // The program ends whatever happens to the file; the saves after each change have kept it.
  bool saved = true;
  try {
    SaveSettings();
  } catch (const RuntimeError&) {
    saved = false;
  }
  EndProgram();
  return saved;
}

void frmCalc::SaveSettings() {
  state_.SaveSettings({window_.OuterWidthTwips(), window_.OuterHeightTwips(), window_.LeftTwips(),
                       window_.TopTwips()},
                      settings_);
}

void frmCalc::LoadSettings() {
  const StoredGeometry geometry = state_.LoadSettings(settings_);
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
  SaveSettings();
  EndProgram();
}

void frmCalc::EndProgram() {
  ended_ = true;
  window_.EndProgram();
}

}  // namespace kalvoro
