// A window that draws nowhere, for driving the calculator as fast as a fuzzer can.
#pragma once

#include "screen/window_host.h"

namespace kalvoro {

class NullWindowHost : public WindowHost {
 public:
  void SetTitle(const std::u16string&) override {}
  int ClientWidth() const override { return width; }
  int ClientHeight() const override { return height; }
  WindowState GetWindowState() const override { return state; }
  void SetWindowState(WindowState newState) override { state = newState; }
  int OuterWidthTwips() const override { return width * 15; }
  int OuterHeightTwips() const override { return height * 15; }
  int LeftTwips() const override { return 0; }
  int TopTwips() const override { return 0; }
  void SetOuterWidthTwips(int twips) override { width = twips / 15; }
  void SetOuterHeightTwips(int twips) override { height = twips / 15; }
  void SetLeftTwips(int) override {}
  void SetTopTwips(int) override {}
  void FillBox(int, int, int, int) override {}
  void FillClient() override {}
  void SetTextColor(TextColor) override {}
  void DrawText(int, int, const std::u16string&) override {}
  void SetBorderLines(int, int, int, int, int, int, int, int) override {}
  void SetCursorBlockSize(int, int) override {}
  void MoveCursorBlock(int, int) override {}
  void SetCursorBlockVisible(bool visible) override { cursorVisible = visible; }
  bool CursorBlockVisible() const override { return cursorVisible; }
  void SetTimerEnabled(bool enabled) override { timerEnabled = enabled; }
  bool TimerEnabled() const override { return timerEnabled; }
  void YieldToPendingEvents() override {}
  int InputMethodStatus() const override { return 2; }
  void EndProgram() override {}
  void ScheduleSettingsSave() override {}

  int width = 178;
  int height = 186;
  WindowState state = WindowState::Normal;
  bool cursorVisible = true;
  bool timerEnabled = true;
};

}  // namespace kalvoro
