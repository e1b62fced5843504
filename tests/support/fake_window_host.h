// A window host that records what the calculator asks of it, for tests of the core.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugwin/debug_window_host.h"
#include "screen/window_host.h"

namespace kalvoro {

struct DrawnText {
  int x;
  int y;
  std::u16string text;
  TextColor color;
};

struct Box {
  int left;
  int top;
  int width;
  int height;
  friend bool operator==(const Box&, const Box&) = default;
};

class FakeWindowHost : public WindowHost {
 public:
  FakeWindowHost(int clientWidth = 178, int clientHeight = 186)
      : clientWidth(clientWidth), clientHeight(clientHeight) {}

  void SetTitle(const std::u16string& text) override { title = text; }
  int ClientWidth() const override { return clientWidth; }
  int ClientHeight() const override { return clientHeight; }
  WindowState GetWindowState() const override { return state; }
  void SetWindowState(WindowState newState) override { state = newState; }
  // A frameless window at 15 twips a pixel; a size change notifies at once, as a shown window
  // does.
  int OuterWidthTwips() const override { return clientWidth * 15; }
  int OuterHeightTwips() const override { return clientHeight * 15; }
  int LeftTwips() const override { return left; }
  int TopTwips() const override { return top; }
  void SetOuterWidthTwips(int twips) override {
    clientWidth = twips / 15;
    if (onResize) onResize();
  }
  void SetOuterHeightTwips(int twips) override {
    clientHeight = twips / 15;
    if (onResize) onResize();
  }
  void SetLeftTwips(int twips) override { left = twips; }
  void SetTopTwips(int twips) override { top = twips; }
  void ScheduleSettingsSave() override { ++saveRequests; }
  void FillBox(int left, int top, int width, int height) override {
    boxes.push_back(Box{left, top, width, height});
  }
  void FillClient() override { ++clientFills; }
  void SetTextColor(TextColor color) override { textColor = color; }
  void DrawText(int x, int y, const std::u16string& text) override {
    texts.push_back(DrawnText{x, y, text, textColor});
  }
  void SetBorderLines(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override {
    line1 = Box{x1, y1, x2, y2};
    line2 = Box{x3, y3, x4, y4};
  }
  void SetCursorBlockSize(int width, int height) override {
    cursorWidth = width;
    cursorHeight = height;
  }
  void MoveCursorBlock(int left, int top) override {
    cursorLeft = left;
    cursorTop = top;
  }
  void SetCursorBlockVisible(bool visible) override { cursorVisible = visible; }
  bool CursorBlockVisible() const override { return cursorVisible; }
  void SetTimerEnabled(bool enabled) override { timerEnabled = enabled; }
  bool TimerEnabled() const override { return timerEnabled; }
  void YieldToPendingEvents() override {
    ++yields;
    if (onYield) onYield();
  }
  int InputMethodStatus() const override { return inputMethodStatus; }
  void EndProgram() override { ended = true; }

  void ForgetDrawing() {
    boxes.clear();
    texts.clear();
  }

  int clientWidth;
  int clientHeight;
  int left = 1320;
  int top = 2265;
  std::function<void()> onResize;
  int saveRequests = 0;
  std::u16string title = u"(no title)";
  WindowState state = WindowState::Normal;
  TextColor textColor = TextColor::Black;
  std::vector<Box> boxes;
  std::vector<DrawnText> texts;
  int clientFills = 0;
  Box line1{};
  Box line2{};
  int cursorWidth = 0;
  int cursorHeight = 0;
  int cursorLeft = 0;
  int cursorTop = 0;
  bool cursorVisible = true;
  bool timerEnabled = true;
  int yields = 0;
  std::function<void()> onYield;
  int inputMethodStatus = 2;
  bool ended = false;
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
