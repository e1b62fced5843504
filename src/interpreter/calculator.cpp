#include "interpreter/calculator.h"

namespace kalvoro {

Calculator::Calculator(WindowHost& windowHost, DebugWindowHost& debugHost)
    : debugWindow(debugHost),
      cursor(screen, windowHost),
      board(screen, windowHost, debugWindow, cursor),
      window(screen, windowHost, debugWindow, board, cursor, variables),
      editingKeys(screen, windowHost, board, cursor),
      host_(windowHost) {}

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
  HandleKey(charCode);
}

void Calculator::TimerTick() {
  if (!Ended() && host_.TimerEnabled()) cursor.BlinkTick();
}

void Calculator::HandleKey(std::int16_t key) {
  // Backspace and Enter belong to the line interpreter; until then every other key is written.
  if (key == 8 || key == 13) return;
  board.PutChar(key);
}

}  // namespace kalvoro
