#include "frontend/paste_queue.h"

#include "screen/selection.h"

namespace kalvoro {

bool CanPaste(std::u16string_view text) {
  return !PastedKeys(text).empty();
}

bool PasteQueue::Paste(std::u16string_view text) {
  if (calculator_.Ended()) return false;
  for (const std::int16_t code : PastedKeys(text))
    keys_.push_back({.down = false, .code = code});
  return Pending();
}

void PasteQueue::Type(CalculatorKey key) {
  if (keys_.empty()) {
    deliver_(key);
  } else {
    keys_.push_back(key);
  }
}

void PasteQueue::Feed(Clock::time_point deadline, const std::function<Clock::time_point()>& now) {
  while (!keys_.empty() && !calculator_.Ended()) {
    // Off the queue before it is delivered: a key may run events that add to the queue or end it.
    const CalculatorKey key = keys_.front();
    keys_.pop_front();
    deliver_(key);
    if (now() >= deadline) break;
  }
  if (calculator_.Ended()) keys_.clear();
}

}  // namespace kalvoro
