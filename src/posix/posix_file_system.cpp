/*
 * Carries out file, lock, clock and process requests through POSIX calls and hands failures back
 * as values. A failed call leaves its reason in errno, which the helpers at the top turn into a
 * kind the caller can branch on plus the system's own text. Open files travel as plain
 * descriptors: whoever receives one from an opening method owns it and must pass it to Close.
 * Nothing is retried here, so interrupted calls and short reads or writes are the caller's to
 * continue.
 */
#include "posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>  // NOLINT(modernize-deprecated-headers): NAME_MAX is POSIX, not in <climits>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

namespace kalvoro {
namespace {

// ENOTDIR counts as missing because nothing can exist at "a/b" when "a" is a plain file. Codes
// whose meaning depends on the call stay Other here, and TryLock and SyncFolder then refine them
// to Busy or Unsupported.
FileError ErrorOf(int error) {
  FileError::Kind kind = FileError::Kind::Other;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      kind = FileError::Kind::Missing;
      break;
    case EEXIST:
      kind = FileError::Kind::Exists;
      break;
    // This is what open answers when O_NOFOLLOW meets a symbolic link as the last part of the
    // path.
    case ELOOP:
      kind = FileError::Kind::Link;
      break;
    case EINTR:
      kind = FileError::Kind::Interrupted;
      break;
    default:
      break;
  }
  return {kind, std::strerror(error)};
}

// Call it straight after the failing call, since another library call may overwrite errno.
FileError LastError() {
  return ErrorOf(errno);
}

// Fits calls that return 0 on success and set errno otherwise. An empty result means success.
FileFailure Outcome(int result) {
  if (result == 0) return std::nullopt;
  return LastError();
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISLNK(mode)) return FileKind::Link;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
  return FileKind::Other;
}

// LookUp and FactsOf both fill their facts here, so a path and an open descriptor can be compared:
// equal device and inode mean the same file.
FileFacts FactsFrom(const struct stat& info) {
#if defined(__APPLE__)
  const timespec modified = info.st_mtimespec;
#else
  const timespec modified = info.st_mtim;
#endif
  FileFacts facts;
  facts.kind = KindOf(info.st_mode);
  facts.owner = static_cast<UserId>(info.st_uid);
  facts.group = static_cast<GroupId>(info.st_gid);
  // Drops the file type but keeps the set-ID and sticky bits: 0100644 becomes 0644.
  facts.permissions = static_cast<std::uint32_t>(info.st_mode & 07777);
  facts.size = static_cast<std::uint64_t>(info.st_size < 0 ? 0 : info.st_size);
  facts.device = static_cast<std::uint64_t>(info.st_dev);
  facts.inode = static_cast<std::uint64_t>(info.st_ino);
  // Widened before multiplying, so a 32-bit time_t cannot overflow: 2 s and 5 ns give 2000000005.
  facts.modifiedNs = static_cast<std::int64_t>(modified.tv_sec) * 1000000000 +
                     static_cast<std::int64_t>(modified.tv_nsec);
  return facts;
}

}  // namespace

PosixFileSystem::PosixFileSystem() {
  // Its default action ends the process; ignored, the write fails with EFBIG like any other.
  static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
}

// lstat describes a link itself, so a link whose target is gone is still found, as FileKind::Link.
FileResult<FileFacts> PosixFileSystem::LookUp(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return LastError();
  return FactsFrom(info);
}

FileResult<std::string> PosixFileSystem::LinkText(const std::string& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return LastError();
    // readlink cuts long text silently, so a completely filled buffer may be incomplete. A
    // 256-byte text fills the first buffer and is read again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

FileResult<std::vector<std::string>> PosixFileSystem::ListFolder(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return LastError();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

FileResult<FileHandle> PosixFileSystem::OpenToRead(const std::string& path) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open, and O_CLOEXEC keeps the
  // descriptor out of programs started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastError();
  return fd;
}

FileResult<FileHandle> PosixFileSystem::CreateNew(const std::string& path) {
  // O_EXCL makes the check and the creation one step, so a taken name, even a dangling link, gives
  // Exists. The umask narrows 0666.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return LastError();
  return fd;
}

FileResult<FileFacts> PosixFileSystem::FactsOf(FileHandle file) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return LastError();
  return FactsFrom(info);
}

// Zero bytes for a non-empty buffer means the end of the file.
FileResult<std::size_t> PosixFileSystem::Read(FileHandle file, std::span<char> buffer) {
  const ssize_t got = ::read(file, buffer.data(), buffer.size());
  if (got < 0) return LastError();
  return static_cast<std::size_t>(got);
}

FileResult<std::size_t> PosixFileSystem::Write(FileHandle file, std::span<const char> bytes) {
  const ssize_t wrote = ::write(file, bytes.data(), bytes.size());
  if (wrote < 0) return LastError();
  // A regular file takes at least a byte or says why not.
  if (wrote == 0 && !bytes.empty()) return ErrorOf(EIO);
  return static_cast<std::size_t>(wrote);
}

FileFailure PosixFileSystem::SetPermissions(FileHandle file, std::uint32_t permissions) {
  return Outcome(::fchmod(file, static_cast<mode_t>(permissions & 07777)));
}

// Changing the owner may clear set-ID bits, so permissions that include them have to be set
// afterwards.
FileFailure PosixFileSystem::SetOwner(FileHandle file, UserId owner, GroupId group) {
  return Outcome(::fchown(file, static_cast<uid_t>(owner), static_cast<gid_t>(group)));
}

FileFailure PosixFileSystem::SyncData(FileHandle file) {
#if defined(__linux__)
  // fdatasync skips metadata such as times but still writes a changed size, which reading the data
  // back needs.
  return Outcome(::fdatasync(file));
#else
  return Outcome(::fsync(file));
#endif
}

// On Linux the descriptor is released even if this reports Interrupted. Closing it again could hit
// a file another thread has just opened.
FileFailure PosixFileSystem::Close(FileHandle file) {
  return Outcome(::close(file));
}

FileFailure PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return Outcome(::rename(from.c_str(), to.c_str()));
}

FileFailure PosixFileSystem::RenameWithoutReplacing(const std::string& from,
                                                    const std::string& to) {
#if defined(__linux__)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return std::nullopt;
  }
  // These two mean that the file system or the kernel lacks the no-replace rename. Other errors, a
  // taken name among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return LastError();
#endif
  // Where the rename cannot refuse to replace: a second name, which is refused when it is
  // taken, and then the first one goes.
  if (::link(from.c_str(), to.c_str()) != 0) return LastError();
  // If this fails, both names remain and refer to the same file.
  return Outcome(::unlink(from.c_str()));
}

FileFailure PosixFileSystem::Remove(const std::string& path) {
  return Outcome(::unlink(path.c_str()));
}

// Syncing a file does not cover its entry in the folder, so a creation or rename needs this to
// last through a power failure.
FileFailure PosixFileSystem::SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    FileError failure = LastError();
    // A folder this user may write into but not read (mode 0300) cannot be opened to sync.
    if (errno == EACCES) failure.kind = FileError::Kind::Unsupported;
    return failure;
  }
  const int synced = ::fsync(fd);
  // Saved now because close may change errno.
  const int error = errno;
  ::close(fd);
  if (synced == 0) return std::nullopt;
  FileError failure = ErrorOf(error);
  // Some file systems cannot sync a folder, and say so with EINVAL.
  if (error == EINVAL) failure.kind = FileError::Kind::Unsupported;
  return failure;
}

std::size_t PosixFileSystem::MaxNameLength(const std::string& folder) {
  const long length = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both for an error and for no limit, and either falls back to NAME_MAX.
  return length > 0 ? static_cast<std::size_t>(length) : std::size_t{NAME_MAX};
}

FileResult<FileHandle> PosixFileSystem::OpenLockFile(const std::string& path) {
  // Reading is all a lock needs, and it lets a lock file that root made be locked by its user.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return LastError();
  return fd;
}

// The lock belongs to this opening of the file, so a second opening conflicts even within one
// process.
FileFailure PosixFileSystem::TryLock(FileHandle file) {
  if (::flock(file, LOCK_EX | LOCK_NB) == 0) return std::nullopt;
  const int error = errno;
  FileError failure = ErrorOf(error);
  if (error == EWOULDBLOCK) failure.kind = FileError::Kind::Busy;
  if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
    failure.kind = FileError::Kind::Unsupported;
  }
  return failure;
}

FileFailure PosixFileSystem::Unlock(FileHandle file) {
  return Outcome(::flock(file, LOCK_UN));
}

std::chrono::nanoseconds PosixFileSystem::SteadyClock() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

void PosixFileSystem::Sleep(std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds::zero()) return;
  // nanosleep refuses a nanosecond part of a full second or more, so 1.5 s is passed as 1 s and
  // 500000000 ns.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const timespec wait{static_cast<std::time_t>(seconds.count()),
                      static_cast<long>((duration - seconds).count())};
  // Ended early by a signal, it returns: the caller's clock tells how long is left.
  ::nanosleep(&wait, nullptr);
}

ProcessId PosixFileSystem::CurrentProcess() {
  return ::getpid();
}

ProcessState PosixFileSystem::StateOf(ProcessId process) {
  // kill treats zero and negative numbers as process groups, and a number too large for pid_t
  // could be cut down to another process's.
  if (process <= 0 || process > std::numeric_limits<pid_t>::max()) return ProcessState::Unknown;
  // Signal 0 delivers nothing and only checks that the process could be signalled.
  if (::kill(static_cast<pid_t>(process), 0) == 0) return ProcessState::Running;
  // A process that exists but is not ours answers EPERM.
  if (errno == EPERM) return ProcessState::RunningForAnotherUser;
  if (errno == ESRCH) return ProcessState::Gone;
  return ProcessState::Unknown;
}

UserId PosixFileSystem::CurrentUser() {
  return ::geteuid();
}

LocalTime PosixFileSystem::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace kalvoro
