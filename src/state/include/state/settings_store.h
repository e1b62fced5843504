// Where the settings file lives. The core reads and writes the whole file through this; the
// platform decides the place and makes every write atomic.
#pragma once

#include <optional>
#include <string>

namespace kalvoro {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The file's bytes; nothing when there is no file (a first run) or it cannot be read.
  virtual std::optional<std::string> Read() = 0;
  // Replaces the whole file, atomically: on failure the old file is left whole. False when it
  // cannot be written.
  virtual bool Write(const std::string& bytes) = 0;
};

// A store that keeps the file in memory: for a calculator that has no file of its own.
class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> Read() override { return bytes_; }
  bool Write(const std::string& bytes) override {
    bytes_ = bytes;
    return true;
  }

 private:
  std::optional<std::string> bytes_;
};

}  // namespace kalvoro
