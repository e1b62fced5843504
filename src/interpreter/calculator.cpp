#include "interpreter/calculator.h"

namespace kalvoro {

Calculator::Calculator(WindowHost& windowHost, DebugWindowHost& debugHost)
    : Calculator(windowHost, debugHost, ownSettings_) {}

Calculator::Calculator(WindowHost& windowHost, DebugWindowHost& debugHost, SettingsStore& settings)
    : debugWindow(debugHost),
      cursor(screen, windowHost),
      board(screen, windowHost, debugWindow, cursor),
      window(screen, windowHost, debugWindow, board, cursor, variables, settings),
      editingKeys(screen, board, cursor),
      host_(windowHost),
      interpreter_{screen,    windowHost, board,       cursor,       window,
                   variables, calc,       resultValue, assignedValue},
      resultOutput_(interpreter_),
      statements_(interpreter_, resultOutput_),
      keyDispatch_(interpreter_, statements_) {
  debugWindow.AttachText1(calc.trace);
}

template <typename Event>
void Calculator::Handle(Event&& event) {
  if (Ended()) return;
  const std::uint64_t revision = variables.Revision();
  const std::size_t traceLines = calc.trace.LineCount();
  event();
  if (calc.trace.LineCount() != traceLines) debugWindow.Text1Changed();
  // Whatever the file holds reaches it soon, not only when the window closes.
  if (variables.Revision() != revision && !Ended()) host_.ScheduleSettingsSave();
}

void Calculator::Load() {
  if (Ended()) return;
  window.Load();
}

void Calculator::Resize() {
  if (!Ended()) window.Resize();
}

bool Calculator::Unload() {
  return Ended() || window.Unload();
}

void Calculator::KeyDown(std::int16_t keyCode) {
  if (!Ended()) editingKeys.KeyDown(keyCode);
}

void Calculator::KeyPress(std::int16_t charCode) {
  // Characters pass only while no input method is composing; the rest are dropped.
  if (Ended() || host_.GetInputMethodStatus() != InputMethodStatus::Off) return;
  Handle([&] { keyDispatch_.HandleKey(charCode); });
}

void Calculator::TimerTick() {
  if (!Ended() && window.TimerEnabled()) cursor.BlinkTick();
}

bool Calculator::SaveSettingsNow() {
  if (Ended()) return true;
  try {
    window.SaveSettings();
    return true;
  } catch (const RuntimeError&) {
    return false;
  }
}

void Calculator::ResetFromDebugWindow() {
  Handle([&] {
    variables.FreeUserEntries();
    try {
      window.SaveSettings();
    } catch (const RuntimeError&) {
      return;  // the table stays cleared; the next save tries again
    }
    window.LoadSettings();
  });
}

}  // namespace kalvoro
