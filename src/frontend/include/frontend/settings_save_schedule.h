// When the delayed save of the settings runs: a second after the first change not yet saved.
// Later changes join that save and never put it off, so a steady stream of them (a long paste
// of assignments) is still saved about every second, not only once it stops.
#pragma once

#include <chrono>
#include <optional>

namespace kalvoro {

class SettingsSaveSchedule {
 public:
  static constexpr std::chrono::milliseconds kDelay{1000};

  // What the settings file holds has changed: the delay to start the front end's one-shot timer
  // with when this is the first change since the last save, nothing while that timer runs.
  [[nodiscard]] std::optional<std::chrono::milliseconds> Changed();
  // The settings were saved, by the timer or any other way, or never will be: the timer stops.
  void Saved() { pending_ = false; }
  // Whether a change waits for the timer.
  bool Pending() const { return pending_; }

 private:
  bool pending_ = false;
};

}  // namespace kalvoro
