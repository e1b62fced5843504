/*
 * Gives out the delay once, then nothing until Saved clears the flag.
 */
#include "frontend/settings_save_schedule.h"

#include <utility>

namespace kalvoro {

std::optional<std::chrono::milliseconds> SettingsSaveSchedule::Changed() {
  if (std::exchange(pending_, true)) return std::nullopt;
  return kDelay;
}

}  // namespace kalvoro
