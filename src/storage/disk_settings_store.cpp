#include "storage/disk_settings_store.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "storage/atomic_save.h"
#include "storage/regular_file.h"

namespace kalvoro {
namespace {

SettingsReadResult ToReadResult(const std::string& path, FileRead read) {
  switch (read.kind) {
    case FileRead::Kind::Read:
      return SettingsReadResult::Bytes(std::move(read.bytes));
    case FileRead::Kind::Missing:
      return SettingsReadResult::NoFile();
    case FileRead::Kind::Refused:
      return SettingsReadResult::Refused(path + " is " + read.detail);
    case FileRead::Kind::Failed:
      break;
  }
  return SettingsReadResult::Unreadable("cannot read " + path + ": " + read.detail);
}

SettingsWriteResult CannotWrite(const std::string& path, const std::string& why) {
  return SettingsWriteResult::Failure("cannot write " + path + ": " + why);
}

// As yyyyMMdd-HHmmss, which sorts as the times do.
std::string Stamp(const LocalTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

}  // namespace

DiskSettingsStore::DiskSettingsStore(FileSystem& files, SettingsPaths paths)
    : files_(files), paths_(std::move(paths)) {}

SettingsReadResult DiskSettingsStore::Read() {
  if (!temporariesRemoved_) {
    const FoundFile found = FindRegularFile(files_, paths_.path);
    if (found.kind == FoundFile::Kind::Missing) RemoveStaleSaveTemporaries(files_, paths_.path);
    if (found.kind == FoundFile::Kind::Regular) RemoveStaleSaveTemporaries(files_, found.path);
    temporariesRemoved_ = true;
  }
  // The user's own file, once there is anything at its name, wins even when it cannot be read.
  FileRead own = ReadRegularFile(files_, paths_.path, kMaxReadBytes);
  keepUnreadableAside_ = own.kind == FileRead::Kind::Failed;
  if (own.kind != FileRead::Kind::Missing || paths_.fallbackPath.empty()) {
    return ToReadResult(paths_.path, std::move(own));
  }
  return ToReadResult(paths_.fallbackPath,
                      ReadRegularFile(files_, paths_.fallbackPath, kMaxReadBytes));
}

SettingsWriteResult DiskSettingsStore::Write(const std::string& bytes) {
  if (paths_.path.empty()) {
    return SettingsWriteResult::Failure("cannot write the settings: there is no folder for them");
  }
  const FoundFile found = FindRegularFile(files_, paths_.path);
  switch (found.kind) {
    case FoundFile::Kind::Refused:
      return CannotWrite(paths_.path, "it is " + found.detail);
    case FoundFile::Kind::Failed:
      return CannotWrite(paths_.path, found.detail);
    case FoundFile::Kind::Missing:
      keepUnreadableAside_ = false;  // whatever could not be read is gone
      break;
    case FoundFile::Kind::Regular:
      break;
  }
  const std::string target = found.kind == FoundFile::Kind::Regular ? found.path : paths_.path;

  std::string keptAsideAs;
  if (keepUnreadableAside_) {
    const MovedAside moved =
        MoveAsideWithoutReplacing(files_, target, target + ".unreadable-" + Stamp(files_.Now()));
    if (moved.name.empty()) {
      return CannotWrite(paths_.path,
                         "the file that could not be read cannot be kept aside: " + moved.error);
    }
    keptAsideAs = moved.name;
    keepUnreadableAside_ = false;
  }

  SettingsWriteResult result = SettingsWriteResult::Success();
  if (const std::optional<std::string> error = ReplaceFileAtomically(files_, target, bytes)) {
    result = CannotWrite(paths_.path, *error);
  }
  result.keptAsideAs = std::move(keptAsideAs);
  return result;
}

}  // namespace kalvoro
