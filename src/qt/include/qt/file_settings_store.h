// The settings file on disk, for the Qt programs: the core's store over the POSIX file system.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>

#include "posix/posix_file_system.h"
#include "qt/settings_location.h"
#include "state/settings_store.h"
#include "storage/disk_settings_store.h"

namespace kalvoro {

// What is read, refused, kept aside and replaced is DiskSettingsStore's to decide.
class FileSettingsStore : public SettingsStore {
 public:
  static constexpr qint64 kMaxReadBytes = static_cast<qint64>(DiskSettingsStore::kMaxReadBytes);

  explicit FileSettingsStore(SettingsLocation location);
  explicit FileSettingsStore(const QString& path);
  FileSettingsStore(const FileSettingsStore&) = delete;
  FileSettingsStore& operator=(const FileSettingsStore&) = delete;

  SettingsReadResult Read() override { return store_.Read(); }
  SettingsWriteResult Write(const std::string& bytes) override { return store_.Write(bytes); }
  SettingsWriteResult WriteMerging(const std::string& bytes, const SettingsMerge& merge) override {
    return store_.WriteMerging(bytes, merge);
  }
  void KeepAsideBeforeNextWrite() override { store_.KeepAsideBeforeNextWrite(); }

  const SettingsLocation& Location() const { return location_; }

 private:
  SettingsLocation location_;
  PosixFileSystem files_;
  DiskSettingsStore store_;
};

}  // namespace kalvoro
