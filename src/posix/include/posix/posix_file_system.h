// The settings file's file system on POSIX systems: each call is one system call or a short
// sequence of them, with the errors the policy decides on named.
#pragma once

#include "storage/file_system.h"

namespace kalvoro {

class PosixFileSystem : public FileSystem {
 public:
  // Where files may grow only so far, a write beyond that fails instead of ending the program:
  // the first one made ignores SIGXFSZ for the whole process.
  PosixFileSystem();

  FileResult<FileFacts> LookUp(const std::string& path) override;
  FileResult<std::string> LinkText(const std::string& path) override;
  FileResult<std::vector<std::string>> ListFolder(const std::string& folder) override;
  FileResult<FileHandle> OpenToRead(const std::string& path) override;
  FileResult<FileHandle> CreateNew(const std::string& path) override;
  FileResult<FileFacts> FactsOf(FileHandle file) override;
  FileResult<std::size_t> Read(FileHandle file, std::span<char> buffer) override;
  FileResult<std::size_t> Write(FileHandle file, std::span<const char> bytes) override;
  FileFailure SetPermissions(FileHandle file, std::uint32_t permissions) override;
  FileFailure SetOwner(FileHandle file, UserId owner, GroupId group) override;
  FileFailure SyncData(FileHandle file) override;
  FileFailure Close(FileHandle file) override;
  FileFailure Rename(const std::string& from, const std::string& to) override;
  FileFailure RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  FileFailure Remove(const std::string& path) override;
  FileFailure SyncFolder(const std::string& folder) override;
  std::size_t MaxNameLength(const std::string& folder) override;
  FileResult<FileHandle> OpenLockFile(const std::string& path) override;
  FileFailure TryLock(FileHandle file) override;
  FileFailure Unlock(FileHandle file) override;
  std::chrono::nanoseconds SteadyClock() override;
  void Sleep(std::chrono::nanoseconds duration) override;
  ProcessId CurrentProcess() override;
  ProcessState StateOf(ProcessId process) override;
  UserId CurrentUser() override;
  LocalTime Now() override;
};

}  // namespace kalvoro
