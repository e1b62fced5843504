// Replacing a file as a whole, so that a crash, a full disk or a failing device leaves either the
// old file or the new one, never a part of either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/file_system.h"

namespace kalvoro {

// Makes or replaces the regular file `path` with `bytes`: they go to a temporary file beside it,
// which is synced, closed and renamed over it; the file keeps its permissions. A failure up to
// the rename throws the temporary file away and leaves the old file whole. A failure to sync the
// folder afterwards is reported too, although the new file is already in place, since a crash
// may then bring back the old one; a folder that cannot be synced at all has nothing to sync.
// Returns what went wrong, nothing on success.
std::optional<std::string> ReplaceFileAtomically(FileSystem& files, const std::string& path,
                                                 const std::string& bytes);

// The temporary file that process `process` writes for its save number `number` of `path`. No
// one else makes such names, so the ones whose process is gone may be removed.
std::string SaveTemporaryName(const std::string& path, ProcessId process, std::uint64_t number);

// Removes the temporary files beside `path` that saves of it left when their process was killed:
// only names that SaveTemporaryName makes, only regular files, only when their process is gone.
void RemoveStaleSaveTemporaries(FileSystem& files, const std::string& path);

struct MovedAside {
  std::string name;   // where the file went; empty when it could not be moved
  std::string error;  // why not
};

// Renames `from` to `to`, or to `to` followed by "-1", "-2", ... while that name is taken: never
// replaces anything.
MovedAside MoveAsideWithoutReplacing(FileSystem& files, const std::string& from,
                                     const std::string& to);

}  // namespace kalvoro
