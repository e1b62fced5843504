// A window host that records what the calculator asks of it, for tests of the core: the state
// each call leaves, and every call in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "debugwin/debug_window_host.h"
#include "screen/window_host.h"

namespace kalvoro {

struct DrawnCell {
  int column;
  int row;
  std::int16_t code;
  friend bool operator==(const DrawnCell&, const DrawnCell&) = default;
};

class FakeWindowHost : public WindowHost {
 public:
  FakeWindowHost(int clientWidth = 178, int clientHeight = 186)
      : clientWidth(clientWidth), clientHeight(clientHeight) {}

  // CellCanvas
  void SetCellGeometry(const CellGeometry& geometry) override {
    Log("SetCellGeometry " + std::to_string(geometry.width) + "x" +
        std::to_string(geometry.height) + "+" + std::to_string(geometry.textOffsetX) + "+" +
        std::to_string(geometry.textOffsetY));
    cellGeometry = geometry;
    ForgetKeptDrawing();
  }
  void DrawCells(CellPosition first, std::span<const std::int16_t> codes) override {
    Log("DrawCells " + std::to_string(first.column) + "," + std::to_string(first.row) + " x" +
        std::to_string(codes.size()));
    int column = first.column;
    for (const std::int16_t code : codes)
      drawnCells.push_back(DrawnCell{column++, first.row, code});
    // Its pixels are no longer those of the row it was handed whole.
    ForgetRow(first.row);
    if (onDrawCells) onDrawCells(first, codes.size());
  }
  void MoveRowsUp(GridSize grid, int rows) override {
    Log("MoveRowsUp " + std::to_string(grid.columns) + "x" + std::to_string(grid.rows) + " by " +
        std::to_string(rows));
    // Held rows move up with their pictures; the bottom rows keep theirs.
    const auto bottom = static_cast<std::ptrdiff_t>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(grid.rows, 0)), heldRows.size()));
    if (rows > 0 && rows < bottom) {
      std::copy(heldRows.begin() + rows, heldRows.begin() + bottom, heldRows.begin());
    }
  }
  void ClearImage() override {
    Log("ClearImage");
    ++imageClears;
    ForgetKeptDrawing();
  }
  // Not logged: it is a question, and only a fake that keeps its drawing answers it.
  std::span<const std::uint64_t> HeldRowRevisions() const override {
    if (!keepsDrawing) return {};
    return heldRows;
  }
  // Logged as "DrawRow ROW" while the fake keeps its drawing, and then held at its revision;
  // otherwise drawn as DrawCells of the whole row, as a host without a record does.
  void DrawRow(int row, std::uint64_t revision, std::span<const std::int16_t> codes) override {
    if (!keepsDrawing) {
      CellCanvas::DrawRow(row, revision, codes);
      return;
    }
    Log("DrawRow " + std::to_string(row));
    int column = 0;
    for (const std::int16_t code : codes)
      drawnCells.push_back(DrawnCell{column++, row, code});
    if (static_cast<std::size_t>(row) < heldRows.size())
      heldRows[static_cast<std::size_t>(row)] = revision;
    if (onDrawRow) onDrawRow(row);
  }
  // One row's drawing is no longer what was drawn, as a glyph's ink over it makes it.
  void ForgetRow(int row) {
    if (row >= 0 && static_cast<std::size_t>(row) < heldRows.size())
      heldRows[static_cast<std::size_t>(row)] = 0;
  }
  // No row is as it was drawn, as after a change of scale.
  void ForgetHeldRows() { std::fill(heldRows.begin(), heldRows.end(), 0); }

  // WindowOverlays
  void SetBorderLines(const BorderLines& lines) override {
    Log("SetBorderLines");
    borderLines = lines;
  }
  void SetCursorBlockSize(int width, int height) override {
    Log("SetCursorBlockSize " + std::to_string(width) + "x" + std::to_string(height));
    cursorWidth = width;
    cursorHeight = height;
  }
  void MoveCursorBlock(int left, int top) override {
    Log("MoveCursorBlock " + std::to_string(left) + "," + std::to_string(top));
    cursorLeft = left;
    cursorTop = top;
  }
  void SetCursorBlockVisible(bool visible) override {
    Log(std::string("SetCursorBlockVisible ") + (visible ? "true" : "false"));
    cursorVisible = visible;
  }
  void SetSelectionBlocks(std::span<const PixelRect> blocks) override {
    Log("SetSelectionBlocks x" + std::to_string(blocks.size()));
    selectionBlocks.assign(blocks.begin(), blocks.end());
  }

  // WindowFrame: a frameless window at 15 twips a pixel; a size change notifies at once, as a
  // shown window does.
  void SetTitle(const std::u16string& text) override {
    Log("SetTitle");
    title = text;
  }
  int ClientWidth() const override {
    Log("ClientWidth");
    return clientWidth;
  }
  int ClientHeight() const override {
    Log("ClientHeight");
    return clientHeight;
  }
  WindowState GetWindowState() const override {
    Log("GetWindowState");
    return state;
  }
  void SetWindowState(WindowState newState) override {
    Log("SetWindowState " + std::to_string(static_cast<int>(newState)));
    state = newState;
  }
  int OuterWidthTwips() const override {
    Log("OuterWidthTwips");
    return clientWidth * 15;
  }
  int OuterHeightTwips() const override {
    Log("OuterHeightTwips");
    return clientHeight * 15;
  }
  int LeftTwips() const override {
    Log("LeftTwips");
    return left;
  }
  int TopTwips() const override {
    Log("TopTwips");
    return top;
  }
  void SetOuterWidthTwips(int twips) override {
    Log("SetOuterWidthTwips " + std::to_string(twips));
    clientWidth = twips / 15;
    NotifyResize();
  }
  void SetOuterHeightTwips(int twips) override {
    Log("SetOuterHeightTwips " + std::to_string(twips));
    clientHeight = twips / 15;
    NotifyResize();
  }
  void SetLeftTwips(int twips) override {
    Log("SetLeftTwips " + std::to_string(twips));
    left = twips;
  }
  void SetTopTwips(int twips) override {
    Log("SetTopTwips " + std::to_string(twips));
    top = twips;
  }

  // BlinkTimer
  void SetTimerEnabled(bool enabled) override {
    Log(std::string("SetTimerEnabled ") + (enabled ? "true" : "false"));
    timerEnabled = enabled;
  }

  // InputMethod
  InputMethodStatus GetInputMethodStatus() const override {
    Log("GetInputMethodStatus");
    return inputMethodStatus;
  }

  // WindowLifecycle
  void YieldToPendingEvents() override {
    Log("YieldToPendingEvents");
    ++yields;
    if (!onYield) return;
    Log("[events");
    onYield();
    Log("events]");
  }
  void EndProgram() override {
    Log("EndProgram");
    ended = true;
  }
  void ScheduleSettingsSave() override {
    Log("ScheduleSettingsSave");
    ++saveRequests;
  }

  void ForgetDrawing() { drawnCells.clear(); }
  // What the calls since the last clear drew and moved, in order.
  std::vector<std::string> DrawingCalls() const {
    std::vector<std::string> drawing;
    for (const std::string& call : calls) {
      if (call.starts_with("DrawCells") || call.starts_with("DrawRow") ||
          call.starts_with("MoveRowsUp")) {
        drawing.push_back(call);
      }
    }
    return drawing;
  }

  int clientWidth;
  int clientHeight;
  int left = 1320;
  int top = 2265;
  // Runs inside a geometry setter, as a window's size notification does.
  std::function<void()> onResize;
  int saveRequests = 0;
  std::u16string title = u"(no title)";
  WindowState state = WindowState::Normal;
  CellGeometry cellGeometry;
  std::vector<DrawnCell> drawnCells;
  // Set, the fake holds each row handed to it whole at its revision, until that row is drawn
  // into or forgotten; unset, it holds nothing. Rows from the top, 0 where none is held.
  bool keepsDrawing = false;
  std::vector<std::uint64_t> heldRows = std::vector<std::uint64_t>(64, 0);
  // Called after each DrawCells with its first cell and count, and after each DrawRow with its
  // row, to forget what a drawing spoils.
  std::function<void(CellPosition, std::size_t)> onDrawCells;
  std::function<void(int)> onDrawRow;
  int imageClears = 0;
  BorderLines borderLines;
  int cursorWidth = 0;
  int cursorHeight = 0;
  int cursorLeft = 0;
  int cursorTop = 0;
  bool cursorVisible = true;
  std::vector<PixelRect> selectionBlocks;
  bool timerEnabled = true;
  int yields = 0;
  // The queued events a yield runs.
  std::function<void()> onYield;
  InputMethodStatus inputMethodStatus = InputMethodStatus::Off;
  bool ended = false;
  // Every call in order, with what the fake delivers inside one bracketed: "[resize" ...
  // "resize]" inside a geometry setter, "[events" ... "events]" inside a yield.
  mutable std::vector<std::string> calls;

 private:
  void Log(std::string call) const { calls.push_back(std::move(call)); }
  // A cleared image or a new cell geometry leaves no cell as it was drawn.
  void ForgetKeptDrawing() { ForgetHeldRows(); }
  void NotifyResize() {
    if (!onResize) return;
    Log("[resize");
    onResize();
    Log("resize]");
  }
};

// Counts what the debug window is told.
class FakeDebugWindowHost : public DebugWindowHost {
 public:
  void Create() override { ++creations; }
  void ControlChanged(DebugControl) override { ++changes; }
  int creations = 0;
  int changes = 0;
};

}  // namespace kalvoro
