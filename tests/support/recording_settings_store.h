// A settings store in memory that counts its writes, can refuse them, and can answer reads as a
// file that is missing, unreadable or refused would.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "state/settings_store.h"

namespace kalvoro {

class RecordingSettingsStore : public SettingsStore {
 public:
  static constexpr const char* kRefusedWrite = "the test refuses writes";

  SettingsReadResult Read() override {
    if (readAnswer) return *readAnswer;
    return file ? SettingsReadResult::Bytes(*file) : SettingsReadResult::NoFile();
  }
  SettingsWriteResult Write(const std::string& bytes) override {
    if (onWrite) onWrite();
    if (!writable) return SettingsWriteResult::Failure(kRefusedWrite);
    file = bytes;
    ++writes;
    return SettingsWriteResult::Success();
  }

  std::optional<std::string> file;
  // When set, every read gives this whatever the file holds.
  std::optional<SettingsReadResult> readAnswer;
  bool writable = true;
  int writes = 0;
  std::function<void()> onWrite;
};

}  // namespace kalvoro
