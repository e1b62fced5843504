// A settings store in memory that counts its writes and the requests to keep a damaged file
// aside, can refuse writes, can say it kept an old file aside, and can answer reads as a file
// that is missing, unreadable or refused would.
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
    SettingsWriteResult result =
        writable ? SettingsWriteResult::Success() : SettingsWriteResult::Failure(kRefusedWrite);
    result.keptAsideAs = keptAsideAs;
    if (!writable) return result;
    file = bytes;
    ++writes;
    return result;
  }

  void KeepAsideBeforeNextWrite() override { ++keepAsideRequests; }

  std::optional<std::string> file;
  // When set, every read gives this whatever the file holds.
  std::optional<SettingsReadResult> readAnswer;
  bool writable = true;
  int writes = 0;
  int keepAsideRequests = 0;
  // When set, each write says the old file was kept aside under this name.
  std::string keptAsideAs;
  std::function<void()> onWrite;
};

}  // namespace kalvoro
