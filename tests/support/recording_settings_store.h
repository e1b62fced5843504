// A settings store in memory that counts its writes and can refuse them.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "state/settings_store.h"

namespace kalvoro {

class RecordingSettingsStore : public SettingsStore {
 public:
  std::optional<std::string> Read() override { return file; }
  bool Write(const std::string& bytes) override {
    if (onWrite) onWrite();
    if (!writable) return false;
    file = bytes;
    ++writes;
    return true;
  }

  std::optional<std::string> file;
  bool writable = true;
  int writes = 0;
  std::function<void()> onWrite;
};

}  // namespace kalvoro
