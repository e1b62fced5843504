// The settings file on disk, and where it lives.
#pragma once

#include <QString>

#include <string>

#include "state/settings_store.h"

namespace kalvoro {

// Where the settings file is read and written.
struct SettingsLocation {
  QString path;
  // Read instead while `path` does not exist yet, so that a file installed beside the program
  // carries over to a per-user file; empty for none.
  QString fallbackPath;
};

// "set.ini" in `programDir` when a file can be created there; otherwise in `userConfigDir`,
// which is created, reading the file beside the program until the user's own exists.
SettingsLocation ChooseSettingsLocation(const QString& programDir, const QString& userConfigDir);
// The location for this program: its executable's folder, else the platform's per-user
// configuration folder. Needs the application object.
SettingsLocation DefaultSettingsLocation();
// The file the program writes: DefaultSettingsLocation().path.
QString SettingsFilePath();

class FileSettingsStore : public SettingsStore {
 public:
  // More than any settings file holds; a larger file is junk and is read only this far.
  static constexpr qint64 kMaxReadBytes = qint64{16} << 20;

  explicit FileSettingsStore(SettingsLocation location) : location_(std::move(location)) {}
  explicit FileSettingsStore(const QString& path) : location_{path, {}} {}

  // The file's bytes, read as they are; no file when neither the file nor the fallback exists.
  // Anything but a regular file is refused without being opened, so a FIFO cannot hold up the
  // start.
  SettingsReadResult Read() override;
  // Replaces the file through a temporary one beside it, renamed over it once complete: a crash
  // or a full disk leaves the old file whole. Creates no folder.
  SettingsWriteResult Write(const std::string& bytes) override;

  const SettingsLocation& Location() const { return location_; }

 private:
  SettingsLocation location_;
};

}  // namespace kalvoro
