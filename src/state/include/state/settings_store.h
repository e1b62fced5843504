// Where the settings file lives. The core reads and writes the whole file through this; the
// platform decides the place and makes every write atomic.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kalvoro {

enum class SettingsReadStatus {
  NoFile,      // nothing there: a first run
  Read,        // the whole file was read
  Unreadable,  // it is there but opening or reading it failed, even part-way
  Refused,     // it is there but not something to read: a folder, a FIFO, a device
};

struct [[nodiscard]] SettingsReadResult {
  static SettingsReadResult NoFile() { return {}; }
  static SettingsReadResult Bytes(std::string bytes) {
    return {SettingsReadStatus::Read, std::move(bytes), {}};
  }
  static SettingsReadResult Unreadable(std::string reason) {
    return {SettingsReadStatus::Unreadable, {}, std::move(reason)};
  }
  static SettingsReadResult Refused(std::string reason) {
    return {SettingsReadStatus::Refused, {}, std::move(reason)};
  }

  bool operator==(const SettingsReadResult&) const = default;

  SettingsReadStatus status = SettingsReadStatus::NoFile;
  std::string bytes;   // only when Read
  std::string reason;  // why the file was not read: for Unreadable and Refused
};

struct [[nodiscard]] SettingsWriteResult {
  static SettingsWriteResult Success() { return {true, {}, {}}; }
  static SettingsWriteResult Failure(std::string reason) { return {false, std::move(reason), {}}; }

  bool written = false;
  std::string reason;  // why it was not written
  // The name under which a copy of the old file was kept before it was replaced; empty when
  // none was kept.
  std::string keptAsideAs;
  // Another program had written the file since this store last read or wrote it, and what was
  // written is the merge of its contents with this program's changes.
  bool merged = false;
};

// Makes the bytes to write from the file's contents as another program left them.
using SettingsMerge = std::function<std::string(const std::string& theirs)>;

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual SettingsReadResult Read() = 0;
  // Replaces the whole file, atomically: on failure the old file is left whole.
  virtual SettingsWriteResult Write(const std::string& bytes) = 0;
  // The same, unless another program wrote the file since this store last read or wrote it:
  // then what `merge` makes of the file's contents now is written instead, with no other writer
  // in between. A store that cannot tell writes `bytes`.
  virtual SettingsWriteResult WriteMerging(const std::string& bytes, const SettingsMerge& merge) {
    (void)merge;
    return Write(bytes);
  }
  // The file last read is damaged: the next write keeps a copy of it aside before replacing it,
  // as it does a file it could not read.
  virtual void KeepAsideBeforeNextWrite() {}
};

// A store that keeps the file in memory: for a calculator that has no file of its own.
class MemorySettingsStore : public SettingsStore {
 public:
  SettingsReadResult Read() override {
    return bytes_ ? SettingsReadResult::Bytes(*bytes_) : SettingsReadResult::NoFile();
  }
  SettingsWriteResult Write(const std::string& bytes) override {
    bytes_ = bytes;
    return SettingsWriteResult::Success();
  }

 private:
  std::optional<std::string> bytes_;
};

}  // namespace kalvoro
