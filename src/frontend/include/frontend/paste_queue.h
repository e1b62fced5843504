// The keys of a paste on their way to the calculator: a pasted text goes in as typed keys, slice
// by slice between the front end's other events; keys typed meanwhile wait behind it, and a
// close drops whatever still waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>

#include "interpreter/calculator.h"

namespace kalvoro {

// A key-down (a virtual-key code) or a key-press (a character code).
struct CalculatorKey {
  bool down = false;
  std::int16_t code = 0;
  friend bool operator==(const CalculatorKey&, const CalculatorKey&) = default;
};

// Whether a paste of the text would type anything: a line end, or a character that is neither a
// control character nor beyond the Basic Multilingual Plane.
[[nodiscard]] bool CanPaste(std::u16string_view text);

class PasteQueue {
 public:
  using Clock = std::chrono::steady_clock;
  // Hands one key to the calculator, as the front end delivers any key.
  using Deliver = std::function<void(CalculatorKey)>;

  // `calculator` says when the program has ended; it must outlive the queue.
  PasteQueue(const Calculator& calculator, Deliver deliver)
      : calculator_(calculator), deliver_(std::move(deliver)) {}

  // Queues the text's keys (see PastedKeys) behind those still waiting; nothing once the program
  // has ended. True while keys wait: the front end feeds them from a timer then.
  bool Paste(std::u16string_view text);
  // A key typed now: delivered at once, or queued behind the keys that wait.
  void Type(CalculatorKey key);
  // One slice: the waiting keys in order until none is left, or until `now()` has reached
  // `deadline` after a key, so a slice delivers one at least. Once the program has ended the
  // rest are dropped.
  void Feed(Clock::time_point deadline, const std::function<Clock::time_point()>& now = Clock::now);
  // Drops what waits: a window that closes takes no more keys.
  void End() { keys_.clear(); }
  bool Pending() const { return !keys_.empty(); }

 private:
  const Calculator& calculator_;
  Deliver deliver_;
  std::deque<CalculatorKey> keys_;
};

}  // namespace kalvoro
