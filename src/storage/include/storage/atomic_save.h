// Replacing a file as a whole, so that a crash, a full disk or a failing device leaves either the
// old file or the new one, never a part of either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "storage/file_system.h"

namespace kalvoro {

// How a replacement went.
struct Replaced {
  std::optional<std::string> error;  // what went wrong; nothing on success
  // The new file took the name, even when its folder could not be synced afterwards.
  bool inPlace = false;
  FileIdentity identity;  // the new file's, when in place
};

// Makes or replaces the regular file `path` with `bytes`: they go to a temporary file beside it,
// which is synced, closed and renamed over it; the file keeps its permissions, owner and group,
// or takes those of `like` when given.
// A failure up to the rename throws the temporary file away and leaves the old file whole. A
// failure to sync the folder afterwards is reported too, although the new file is already in
// place, since a crash may then bring back the old one; a folder that cannot be synced at all has
// nothing to sync.
Replaced ReplaceFileAtomically(FileSystem& files, const std::string& path, const std::string& bytes,
                               const FileFacts* like = nullptr);

// The longest name many file systems allow, and what is assumed where none is asked.
inline constexpr std::size_t kCommonMaxName = 255;

// The temporary file that process `process` writes for its save number `number` of `path`, in a
// folder whose names are at most `maxName` bytes long. No one else makes such names, so the ones
// whose process is gone may be removed.
std::string SaveTemporaryName(const std::string& path, ProcessId process, std::uint64_t number,
                              std::size_t maxName = kCommonMaxName);

// Removes the temporary files beside `path` that saves of it left when their process was killed:
// only names that SaveTemporaryName makes, only regular files, only when their process is gone.
void RemoveStaleSaveTemporaries(FileSystem& files, const std::string& path);

struct MovedAside {
  std::string name;   // where the file went; empty when it could not be moved
  std::string error;  // why not
  // Moved, but the folder could not be synced: a crash may bring the file back to its old name.
  std::string syncError;
};

// The last number MoveAsideWithoutReplacing tries after a taken name.
inline constexpr int kMaxMoveAsideSuffix = 9999;

// Renames `from` to `to`, or to `to` followed by "-1", "-2", ... while that name is taken: never
// replaces anything.
MovedAside MoveAsideWithoutReplacing(FileSystem& files, const std::string& from,
                                     const std::string& to);

}  // namespace kalvoro
