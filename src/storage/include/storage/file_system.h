// The few things the settings file's policy asks of a file system, of the process and of the
// clock. Each platform supplies the calls; what is refused, kept aside, named and cleaned up is
// decided above them, once for every front end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kalvoro {

// Why a call failed, in the terms the policy decides on; `message` is the system's own words.
struct FileError {
  enum class Kind {
    Missing,      // nothing at the name, or a folder on the way is not a folder
    Exists,       // the name is taken: by a file, a folder or a link
    Link,         // a link where none may be followed
    Interrupted,  // a signal came first; the same call may be made again
    Unsupported,  // this file system cannot do it, as syncing some folders
    Busy,         // another handle holds the lock, for now
    Other,
  };
  Kind kind = Kind::Other;
  std::string message;
};

// Either a value or why there is none.
template <typename T>
class [[nodiscard]] FileResult {
 public:
  // Implicit, so that a call returns either as it is.
  FileResult(T value) : value_(std::move(value)) {}
  FileResult(FileError error) : error_(std::move(error)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const FileError& Error() const { return error_; }

 private:
  std::optional<T> value_;
  FileError error_;
};

// For calls that give nothing back: nothing on success, else why not.
using FileFailure = std::optional<FileError>;

enum class FileKind { Regular, Folder, Link, Fifo, Socket, Device, Other };

using UserId = std::uint64_t;
using GroupId = std::uint64_t;
using ProcessId = std::int64_t;
using FileHandle = int;

// Which file a name stood for and how it was: a save by another program changes at least one of
// them, since it makes a new file or writes into the old one.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;  // the last change of its contents, in nanoseconds

  bool operator==(const FileIdentity&) const = default;
};

struct FileFacts {
  FileKind kind = FileKind::Regular;
  UserId owner = 0;
  GroupId group = 0;
  std::uint32_t permissions = 0;  // the mode's low twelve bits, where the system has them
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modifiedNs = 0;

  FileIdentity Identity() const { return {device, inode, size, modifiedNs}; }
};

enum class ProcessState {
  Running,
  RunningForAnotherUser,  // there, but this user may not signal it
  Gone,                   // no process has the id
  Unknown,                // the question could not be answered
};

struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What is at `path` itself: a link is described, not followed.
  virtual FileResult<FileFacts> LookUp(const std::string& path) = 0;
  // The text of the link at `path`, as written into it.
  virtual FileResult<std::string> LinkText(const std::string& path) = 0;
  virtual FileResult<std::vector<std::string>> ListFolder(const std::string& folder) = 0;

  // Opens the file at `path` to read. A link at `path` itself is Link, not followed, and a FIFO
  // opens without waiting for a writer.
  virtual FileResult<FileHandle> OpenToRead(const std::string& path) = 0;
  // Makes a file at `path` to write, empty; Exists when anything has the name, a link included.
  virtual FileResult<FileHandle> CreateNew(const std::string& path) = 0;
  virtual FileResult<FileFacts> FactsOf(FileHandle file) = 0;
  // Up to `buffer.size()` bytes; 0 at the end.
  virtual FileResult<std::size_t> Read(FileHandle file, std::span<char> buffer) = 0;
  // At least one byte of `bytes` when there are any, or why not.
  virtual FileResult<std::size_t> Write(FileHandle file, std::span<const char> bytes) = 0;
  virtual FileFailure SetPermissions(FileHandle file, std::uint32_t permissions) = 0;
  virtual FileFailure SetOwner(FileHandle file, UserId owner, GroupId group) = 0;
  // Until the data has reached the disk.
  virtual FileFailure SyncData(FileHandle file) = 0;
  // The handle is gone whatever the answer; a failure may mean lost data.
  virtual FileFailure Close(FileHandle file) = 0;

  // Replaces whatever is at `to`.
  virtual FileFailure Rename(const std::string& from, const std::string& to) = 0;
  // Exists when anything is at `to`; nothing is replaced.
  virtual FileFailure RenameWithoutReplacing(const std::string& from, const std::string& to) = 0;
  virtual FileFailure Remove(const std::string& path) = 0;
  // Makes the names in `folder` last through a crash. Unsupported where that cannot be done: the
  // file system cannot sync folders, or this user may not open the folder to sync it.
  virtual FileFailure SyncFolder(const std::string& folder) = 0;
  // The longest name, in bytes, that `folder` can hold.
  virtual std::size_t MaxNameLength(const std::string& folder) = 0;

  // Opens the file at `path` only to lock it, making it when nothing has the name; a link at
  // `path` is Link, not followed, and nothing is waited for.
  virtual FileResult<FileHandle> OpenLockFile(const std::string& path) = 0;
  // Takes the file's one exclusive lock for this handle, without waiting: Busy while another
  // handle, this program's or another's, holds it, and Unsupported where the file system has no
  // locks. Closing the handle, or the program's end, lets it go too.
  virtual FileFailure TryLock(FileHandle file) = 0;
  virtual FileFailure Unlock(FileHandle file) = 0;
  // A clock that only goes forward, from any start, for how long a wait has lasted.
  virtual std::chrono::nanoseconds SteadyClock() = 0;
  // Waits about this long; a signal may end the wait early.
  virtual void Sleep(std::chrono::nanoseconds duration) = 0;

  virtual ProcessId CurrentProcess() = 0;
  virtual ProcessState StateOf(ProcessId process) = 0;
  virtual UserId CurrentUser() = 0;
  virtual LocalTime Now() = 0;
};

// An open file that is closed when it goes, unless Close() was called.
class OpenFile {
 public:
  OpenFile(FileSystem& files, FileHandle handle) : files_(files), handle_(handle) {}
  ~OpenFile() {
    if (open_) (void)files_.Close(handle_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  FileHandle Handle() const { return handle_; }
  FileFailure Close() {
    open_ = false;
    return files_.Close(handle_);
  }

 private:
  FileSystem& files_;
  FileHandle handle_;
  bool open_ = true;
};

}  // namespace kalvoro
