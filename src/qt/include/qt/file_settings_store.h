// The settings file on disk.
#pragma once

#include <QString>

#include <string>

#include "qt/settings_location.h"
#include "state/settings_store.h"

namespace kalvoro {

class FileSettingsStore : public SettingsStore {
 public:
  // More than any settings file holds; a larger file is junk and is read only this far.
  static constexpr qint64 kMaxReadBytes = qint64{16} << 20;

  // Where files may grow only so far, a write beyond that fails instead of ending the program:
  // the first store ignores SIGXFSZ for the whole process.
  explicit FileSettingsStore(SettingsLocation location);
  explicit FileSettingsStore(const QString& path);

  // The file's bytes, read as they are; no file when neither the file nor the fallback exists.
  // Only a regular file is read, and through a link only when the link and the file belong to
  // this user. The first read removes the temporary files of saves that were killed.
  SettingsReadResult Read() override;
  // Replaces the file through a temporary one beside it, renamed over it once complete and
  // synced: a crash or a failing disk leaves the old file whole. Through a followed link the
  // link's target is replaced. Creates no folder and never replaces anything but a regular
  // file. After a read that found the file but could not read it, the next write first moves
  // that file aside (see SettingsWriteResult::keptAsideAs), so that it is never lost.
  SettingsWriteResult Write(const std::string& bytes) override;

  const SettingsLocation& Location() const { return location_; }

 private:
  SettingsLocation location_;
  bool temporariesRemoved_ = false;
  // The last read of the file itself failed; it stays there until a write moves it aside.
  bool keepUnreadableAside_ = false;
};

}  // namespace kalvoro
