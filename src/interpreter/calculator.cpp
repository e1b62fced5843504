#include "interpreter/calculator.h"

namespace kalvoro {

Calculator::Calculator(WindowHost& windowHost, DebugWindowHost& debugHost)
    : debugWindow(debugHost),
      cursor(screen, windowHost),
      board(screen, windowHost, debugWindow, cursor),
      window(screen, windowHost, debugWindow, board, cursor, variables),
      editingKeys(screen, windowHost, board, cursor),
      host_(windowHost),
      interpreter_{screen,    windowHost, board,       cursor,       window,
                   variables, calc,       resultValue, assignedValue},
      resultOutput_(interpreter_),
      statements_(interpreter_, resultOutput_),
      keyDispatch_(interpreter_, statements_) {}

void Calculator::Load() {
  if (!Ended()) window.Load();
}

void Calculator::Resize() {
  if (!Ended()) window.Resize();
}

void Calculator::Unload() {
  if (!Ended()) window.Unload();
}

void Calculator::KeyDown(std::int16_t keyCode) {
  if (!Ended()) editingKeys.KeyDown(keyCode);
}

void Calculator::KeyPress(std::int16_t charCode) {
  if (Ended()) return;
  // Characters pass only while no input method is composing; the rest are dropped.
  if (host_.InputMethodStatus() != 2) return;
  keyDispatch_.HandleKey(charCode);
}

void Calculator::TimerTick() {
  if (!Ended() && host_.TimerEnabled()) cursor.BlinkTick();
}

}  // namespace kalvoro
