// A window that draws nowhere, for driving the calculator as fast as a fuzzer can.
#pragma once

#include "screen/window_host.h"

namespace kalvoro {

// Takes the calculator's drawing calls and drops them, while size and window state live in public
// members that the size and state queries read back. A driver may assign width and height
// directly; no setter or member tells the calculator, so the driver calls its Resize afterwards.
class NullWindowHost : public WindowHost {
 public:
  void SetCellGeometry(const CellGeometry&) override {}
  void DrawCells(CellPosition, std::span<const std::int16_t>) override {}
  void MoveRowsUp(GridSize, int) override {}
  void ClearImage() override {}
  void SetBorderLines(const BorderLines&) override {}
  void SetCursorBlockSize(int, int) override {}
  void MoveCursorBlock(int, int) override {}
  void SetCursorBlockVisible(bool) override {}
  void SetSelectionBlocks(std::span<const PixelRect>) override {}
  void SetTitle(const std::u16string&) override {}
  int ClientWidth() const override { return width; }
  int ClientHeight() const override { return height; }
  WindowState GetWindowState() const override { return state; }
  void SetWindowState(WindowState newState) override { state = newState; }
  // The window has no frame here, so the outer size is the client size at 15 twips a pixel: 178
  // pixels read as 2670 twips.
  int OuterWidthTwips() const override { return width * 15; }
  int OuterHeightTwips() const override { return height * 15; }
  int LeftTwips() const override { return 0; }
  int TopTwips() const override { return 0; }
  // Division drops a part pixel: 2684 twips are kept as 178 pixels and read back as 2670.
  void SetOuterWidthTwips(int twips) override { width = twips / 15; }
  void SetOuterHeightTwips(int twips) override { height = twips / 15; }
  void SetLeftTwips(int) override {}
  void SetTopTwips(int) override {}
  void SetTimerEnabled(bool) override {}
  InputMethodStatus GetInputMethodStatus() const override { return InputMethodStatus::Off; }
  void YieldToPendingEvents() override {}
  void EndProgram() override {}
  void ScheduleSettingsSave() override {}

  int width = 178;
  int height = 186;
  WindowState state = WindowState::Normal;
};

}  // namespace kalvoro
