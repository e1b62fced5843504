// Finding and reading the regular file that a path stands for, without being led elsewhere by a
// link, held up by a FIFO or set off by a device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "storage/file_system.h"

namespace kalvoro {

// What is at a path, found by name without opening it.
struct FoundFile {
  enum class Kind {
    Missing,  // nothing at the path itself: a file may be made there
    Regular,  // a regular file at `path`
    Refused,  // something not to read or replace; `detail` says what, as "a FIFO"
    Failed,   // nothing could be found out; `detail` is the error
  };
  Kind kind = Kind::Missing;
  // For Regular, the file itself: the final target when the path is a link.
  std::string path;
  std::string detail;
  bool throughLink = false;
  FileFacts facts;  // for Regular: the file's, as the look-up found them
};

// Follows a symbolic link only when the link and the regular file it leads to both belong to
// the user running the program (root included), so that no one else can point the program at a
// file; a link to nothing is refused, so that no file is made through it.
FoundFile FindRegularFile(FileSystem& files, const std::string& path);

struct FileRead {
  enum class Kind { Read, Missing, Refused, Failed };
  Kind kind = Kind::Missing;
  std::string bytes;   // for Read
  std::string detail;  // for Refused and Failed, as in FoundFile
  // Which file was read, from the open file: for Read, and for Failed once it was found.
  std::optional<FileIdentity> identity;
};

// The first `limit` bytes of the regular file that FindRegularFile finds at `path`. What is
// opened is checked again on the open file, so nothing swapped in after the look-up is read, and
// opening never waits.
FileRead ReadRegularFile(FileSystem& files, const std::string& path, std::uint64_t limit);

}  // namespace kalvoro
