// The settings file on a disk: what is read, what is refused, what is kept aside and how it is
// replaced, the same for every front end over its platform's file system.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "state/settings_store.h"
#include "storage/file_system.h"

namespace kalvoro {

struct SettingsPaths {
  std::string path;
  // Read instead while `path` does not exist yet, so that a file installed beside the program
  // carries over to a per-user file; empty for none.
  std::string fallbackPath;
};

class DiskSettingsStore : public SettingsStore {
 public:
  // More than any settings file holds; a larger file is junk and is read only this far.
  static constexpr std::uint64_t kMaxReadBytes = std::uint64_t{16} << 20;
  // How long a save waits for a lock that another program holds before it fails: far longer
  // than any save holds it, short enough that a program that hangs holding it stalls a save
  // only for a moment.
  static constexpr std::chrono::milliseconds kLockPatience{2000};

  DiskSettingsStore(FileSystem& files, SettingsPaths paths);

  // The file's bytes, read as they are; no file when neither the file nor the fallback exists.
  // Only a regular file is read, and through a link only when the link and the file belong to
  // this user. The first read removes the temporary files of saves that were killed.
  SettingsReadResult Read() override;
  // Replaces the file through a temporary one beside it, renamed over it once complete and
  // synced: a crash or a failing disk leaves the old file whole. Through a followed link the
  // link's target is replaced. Creates no folder and never replaces anything but a regular
  // file of this user's that this user may write; root may replace anyone's, which keeps its
  // owner and group. A lock file beside the file is held from the look at the file to the
  // rename, so that no other save comes between; a save that cannot have it within
  // kLockPatience fails and leaves the file. After a read that found the file but could not
  // read it, or found it damaged, the next write first moves that file aside (see
  // SettingsWriteResult::keptAsideAs), so that it is never lost.
  SettingsWriteResult Write(const std::string& bytes) override;
  // As Write, but when the file is no longer the one this store last read or wrote (another
  // program saved since), `merge` is given what the file holds now and what it makes is written.
  SettingsWriteResult WriteMerging(const std::string& bytes, const SettingsMerge& merge) override;
  void KeepAsideBeforeNextWrite() override;

  const SettingsPaths& Paths() const { return paths_; }

 private:
  enum class KeepAside { None, Unreadable, Damaged };

  SettingsWriteResult Save(const std::string& bytes, const SettingsMerge* merge);

  FileSystem& files_;
  SettingsPaths paths_;
  bool temporariesRemoved_ = false;
  // What the last read of the file itself found wrong with it; the file stays there until a
  // write moves it aside.
  KeepAside keepAside_ = KeepAside::None;
  // Whether this store knows which file it last read or wrote at `path`, and which: nothing for
  // no file there. Unknown before the first read and after a read that was refused.
  bool knowsFile_ = false;
  std::optional<FileIdentity> lastSeen_;
};

}  // namespace kalvoro
