// One settings file in memory that several programs share, each through a store of its own that
// remembers which version of the file it last read or wrote, as the disk store tells by the
// file's identity: a write over another program's version merges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/settings_store.h"

namespace kalvoro {

struct SharedSettingsFile {
  std::optional<std::string> bytes;
  std::uint64_t version = 0;  // moves with every write
  // The old contents each write kept aside, in order.
  std::vector<std::string> keptAside;
};

class SharedFileStore : public SettingsStore {
 public:
  explicit SharedFileStore(SharedSettingsFile& file) : file_(file) {}

  SettingsReadResult Read() override {
    seen_ = file_.version;
    return file_.bytes ? SettingsReadResult::Bytes(*file_.bytes) : SettingsReadResult::NoFile();
  }
  SettingsWriteResult Write(const std::string& bytes) override {
    SettingsWriteResult result = SettingsWriteResult::Success();
    if (keepAside_ && file_.bytes) {
      file_.keptAside.push_back(*file_.bytes);
      result.keptAsideAs = "set.ini.damaged";
    }
    keepAside_ = false;
    file_.bytes = bytes;
    seen_ = ++file_.version;
    return result;
  }
  SettingsWriteResult WriteMerging(const std::string& bytes, const SettingsMerge& merge) override {
    if (!file_.bytes || file_.version == seen_) return Write(bytes);
    ++merges;
    SettingsWriteResult result = Write(merge(*file_.bytes));
    result.merged = true;
    return result;
  }
  void KeepAsideBeforeNextWrite() override { keepAside_ = true; }

  int merges = 0;

 private:
  SharedSettingsFile& file_;
  std::uint64_t seen_ = 0;
  bool keepAside_ = false;
};

}  // namespace kalvoro
