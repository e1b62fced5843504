#include "storage/disk_settings_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "storage/atomic_save.h"
#include "storage/file_path.h"
#include "storage/fitting_name.h"
#include "storage/regular_file.h"

namespace kalvoro {
namespace {

constexpr std::string_view kLockSuffix = ".kalvoro-lock";
constexpr std::string_view kUnreadableMark = ".unreadable-";
constexpr std::string_view kDamagedMark = ".damaged-";
// A stamp as Stamp() writes it, and what MoveAsideWithoutReplacing may add to it.
constexpr std::size_t kStampRoom = 15 + 5;
// Gives up on a lock file that keeps being replaced under it, which no save of ours does.
constexpr int kLockAttempts = 100;
// A save holds the lock for milliseconds: short pauses at first, and never so long that the
// lock's release goes long unseen.
constexpr std::chrono::milliseconds kFirstLockPause{2};
constexpr std::chrono::milliseconds kLongestLockPause{50};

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

// `mark` and `suffix` after the name of `path`, shortened to fit its folder.
std::string NameBeside(FileSystem& files, const std::string& path, std::string_view mark,
                       std::size_t suffixRoom) {
  const std::string folder = FolderOf(path);
  const std::string stem =
      FittingStem(NameOf(path), mark.size() + suffixRoom, files.MaxNameLength(folder));
  return PathIn(folder, stem + std::string(mark));
}

bool SameFile(const FileFacts& a, const FileFacts& b) {
  return a.device == b.device && a.inode == b.inode;
}

// The lock of a file's saves: a file beside it, locked from the look at the file to the rename
// and removed before it is let go. A save that waited for a lock file removed meanwhile finds the
// name gone or another file there, and locks again.
class SaveLock {
 public:
  explicit SaveLock(FileSystem& files) : files_(files) {}
  ~SaveLock() { Release(); }
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // Why the lock could not be taken; nothing once it is held, or where the file system has no
  // locks, where a save does without. A lock another program holds is waited for a while.
  std::optional<std::string> Take(const std::string& path) {
    const std::chrono::nanoseconds giveUpAt =
        files_.SteadyClock() + DiskSettingsStore::kLockPatience;
    std::chrono::nanoseconds pause = kFirstLockPause;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
      const FileResult<FileHandle> opened = files_.OpenLockFile(path);
      if (!opened) return "the lock file " + path + " cannot be opened: " + opened.Error().message;
      handle_ = *opened;
      const FileResult<FileFacts> facts = files_.FactsOf(*handle_);
      if (!facts) return Abandon("the lock file " + path + " cannot be looked at: ", facts.Error());
      if (facts->kind != FileKind::Regular) {
        Abandon({}, {});
        return "the lock file " + path + " is not a regular file";
      }
      FileFailure failure;
      bool leftItsName = false;
      for (;;) {
        failure = files_.TryLock(*handle_);
        if (failure && failure->kind == FileError::Kind::Interrupted) continue;
        if (!failure || failure->kind != FileError::Kind::Busy) break;
        if (files_.SteadyClock() >= giveUpAt) {
          Abandon({}, {});
          return "another program holds the lock file " + path;
        }
        // A holder that removed the file guards the name no more; the file there now does.
        if (!StillAt(path, *facts)) {
          leftItsName = true;
          break;
        }
        files_.Sleep(pause);
        pause = std::min<std::chrono::nanoseconds>(pause * 2, kLongestLockPause);
      }
      if (failure && failure->kind == FileError::Kind::Unsupported) {
        // No one on this file system can hold it, so it guards nothing.
        Abandon({}, {});
        (void)files_.Remove(path);
        return std::nullopt;
      }
      if (failure && !leftItsName) {
        return Abandon("the lock file " + path + " cannot be locked: ", *failure);
      }
      if (!leftItsName && StillAt(path, *facts)) {
        path_ = path;
        return std::nullopt;
      }
      Abandon({}, {});
    }
    return "the lock file " + path + " keeps being replaced";
  }

  void Release() {
    if (!handle_) return;
    if (path_) (void)files_.Remove(*path_);
    (void)files_.Unlock(*handle_);
    (void)files_.Close(*handle_);
    handle_.reset();
    path_.reset();
  }

 private:
  bool StillAt(const std::string& path, const FileFacts& facts) {
    const FileResult<FileFacts> there = files_.LookUp(path);
    return there && SameFile(*there, facts);
  }

  std::optional<std::string> Abandon(const std::string& why, const FileError& error) {
    (void)files_.Close(*handle_);
    handle_.reset();
    return why + error.message;
  }

  FileSystem& files_;
  std::optional<FileHandle> handle_;
  std::optional<std::string> path_;  // once held: the lock file to remove
};

// A file that this user may not replace: another user's, unless this is root, which may; or one
// whose owner may not write it.
std::optional<std::string> NotReplaceable(FileSystem& files, const FileFacts& facts) {
  const UserId user = files.CurrentUser();
  if (user == 0) return std::nullopt;
  if (facts.owner != user) return "it is a file owned by another user";
  if ((facts.permissions & 0200) == 0) return "it is read-only";
  return std::nullopt;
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
  keepAside_ = own.kind == FileRead::Kind::Failed ? KeepAside::Unreadable : KeepAside::None;
  lastSeen_ = own.identity;
  knowsFile_ = own.kind == FileRead::Kind::Missing || own.identity.has_value();
  if (own.kind != FileRead::Kind::Missing || paths_.fallbackPath.empty()) {
    return ToReadResult(paths_.path, std::move(own));
  }
  return ToReadResult(paths_.fallbackPath,
                      ReadRegularFile(files_, paths_.fallbackPath, kMaxReadBytes));
}

void DiskSettingsStore::KeepAsideBeforeNextWrite() {
  // Only the file itself is ever replaced; a damaged fallback stays where it is anyway.
  if (keepAside_ == KeepAside::None && lastSeen_) keepAside_ = KeepAside::Damaged;
}

SettingsWriteResult DiskSettingsStore::Write(const std::string& bytes) {
  return Save(bytes, nullptr);
}

SettingsWriteResult DiskSettingsStore::WriteMerging(const std::string& bytes,
                                                    const SettingsMerge& merge) {
  return Save(bytes, merge ? &merge : nullptr);
}

SettingsWriteResult DiskSettingsStore::Save(const std::string& bytes, const SettingsMerge* merge) {
  if (paths_.path.empty()) {
    return SettingsWriteResult::Failure("cannot write the settings: there is no folder for them");
  }
  FoundFile found = FindRegularFile(files_, paths_.path);
  SaveLock lock(files_);
  // The lock goes beside the file that is replaced, where every path to it leads. Whatever
  // changed before it was taken is looked at again under it.
  for (std::string lockedBeside;;) {
    if (found.kind == FoundFile::Kind::Refused) {
      return CannotWrite(paths_.path, "it is " + found.detail);
    }
    if (found.kind == FoundFile::Kind::Failed) return CannotWrite(paths_.path, found.detail);
    const std::string target = found.kind == FoundFile::Kind::Regular ? found.path : paths_.path;
    if (target == lockedBeside) break;
    lock.Release();
    if (const std::optional<std::string> error =
            lock.Take(NameBeside(files_, target, kLockSuffix, 0))) {
      return CannotWrite(paths_.path, *error);
    }
    lockedBeside = target;
    found = FindRegularFile(files_, paths_.path);
  }
  const bool exists = found.kind == FoundFile::Kind::Regular;
  const std::string target = exists ? found.path : paths_.path;
  if (exists) {
    if (const std::optional<std::string> why = NotReplaceable(files_, found.facts)) {
      return CannotWrite(paths_.path, *why);
    }
  }

  // Another program saved since this store last read or wrote the file: the file that was read
  // is gone, and what is there now is what the merge starts from.
  const std::optional<FileIdentity> now =
      exists ? std::optional<FileIdentity>(found.facts.Identity()) : std::nullopt;
  const bool replacedByAnother = knowsFile_ && now != lastSeen_;
  if (replacedByAnother || !exists) keepAside_ = KeepAside::None;
  std::optional<std::string> merged;
  if (replacedByAnother && exists && merge != nullptr) {
    FileRead theirs = ReadRegularFile(files_, target, kMaxReadBytes);
    if (theirs.kind != FileRead::Kind::Read) {
      return CannotWrite(paths_.path,
                         "what another program saved cannot be read: " + theirs.detail);
    }
    merged = (*merge)(theirs.bytes);
  }

  std::string keptAsideAs;
  std::string keptAsideUnsynced;
  const bool keptDamaged = keepAside_ == KeepAside::Damaged;
  if (keepAside_ != KeepAside::None) {
    const bool unreadable = keepAside_ == KeepAside::Unreadable;
    const MovedAside moved = MoveAsideWithoutReplacing(
        files_, target,
        NameBeside(files_, target, unreadable ? kUnreadableMark : kDamagedMark, kStampRoom) +
            Stamp(files_.Now()));
    if (moved.name.empty()) {
      return CannotWrite(paths_.path, std::string(unreadable ? "the file that could not be read"
                                                             : "the damaged file") +
                                          " cannot be kept aside: " + moved.error);
    }
    keptAsideAs = moved.name;
    keptAsideUnsynced = moved.syncError;
    keepAside_ = KeepAside::None;
  }

  // A damaged file moved aside leaves its mode, owner and group to the one that takes its place;
  // an unreadable one's mode may be what made it so.
  const std::optional<FileFacts> like =
      keptDamaged ? std::optional<FileFacts>(found.facts) : std::nullopt;
  const Replaced replaced =
      ReplaceFileAtomically(files_, target, merged ? *merged : bytes, like ? &*like : nullptr);
  if (replaced.inPlace) {
    knowsFile_ = true;
    lastSeen_ = replaced.identity;
  }
  SettingsWriteResult result = SettingsWriteResult::Success();
  if (replaced.error) {
    result = CannotWrite(paths_.path, *replaced.error);
  } else if (!keptAsideUnsynced.empty()) {
    result =
        CannotWrite(paths_.path, "the old file was kept aside as " + keptAsideAs +
                                     " but its folder could not be synced: " + keptAsideUnsynced);
  }
  result.keptAsideAs = std::move(keptAsideAs);
  result.merged = replaced.inPlace && merged.has_value();
  return result;
}

}  // namespace kalvoro
