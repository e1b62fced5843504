// A file system in memory for the settings file's policy: files, folders, links, FIFOs and
// devices owned by any user, processes in any state, any call made to fail, locks that every
// store over it sees or another program holds, and another program's doings at any moment of a
// call or of its own clock, so that the cases a real disk cannot make on demand can be made in a
// test. Every write and every new file gives the file a new identity, as a real save does. Its
// clock moves only in Sleep, so a wait takes no real time.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "storage/file_system.h"

namespace kalvoro {

class FakeFileSystem : public FileSystem {
 public:
  static constexpr UserId kUser = 1000;
  static constexpr UserId kOtherUser = 1001;
  static constexpr GroupId kGroup = 100;
  static constexpr GroupId kOtherGroup = 101;
  static constexpr ProcessId kProcess = 4242;

  enum class Call {
    LookUp,
    LinkText,
    ListFolder,
    OpenToRead,
    CreateNew,
    FactsOf,
    Read,
    Write,
    SetPermissions,
    SetOwner,
    SyncData,
    Close,
    Rename,
    RenameWithoutReplacing,
    Remove,
    SyncFolder,
    OpenLockFile,
    TryLock,
    Unlock,
  };

  struct Node {
    FileKind kind = FileKind::Regular;
    UserId owner = kUser;
    std::uint32_t permissions = 0644;
    std::string bytes;  // a file's contents, a link's text
    // Opening it fails so, as a file this user may not read.
    std::optional<FileError> openError;
    GroupId group = kGroup;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
  };

  FakeFileSystem() { Put("/", Node{FileKind::Folder, kUser, 0755, {}, {}}); }

  // Setting up, as a user or another program would.
  void AddFolder(const std::string& path, UserId owner = kUser) {
    Put(path, Node{FileKind::Folder, owner, 0755, {}, {}});
  }
  void AddFile(const std::string& path, std::string bytes, UserId owner = kUser,
               std::uint32_t permissions = 0644, GroupId group = kGroup) {
    Put(path, Node{FileKind::Regular, owner, permissions, std::move(bytes), {}, group});
  }
  void AddLink(const std::string& path, std::string text, UserId owner = kUser) {
    Put(path, Node{FileKind::Link, owner, 0777, std::move(text), {}});
  }
  void AddSpecial(const std::string& path, FileKind kind) {
    Put(path, Node{kind, kUser, 0644, {}, {}});
  }
  // Writes into the file where it is, as a program that does not save atomically would.
  void Overwrite(const std::string& path, std::string bytes) {
    Node& node = nodes_.at(path);
    node.bytes = std::move(bytes);
    node.modified = ++clock_;
  }
  void MakeUnreadable(const std::string& path, const std::string& message = "Permission denied") {
    nodes_.at(path).openError = FileError{FileError::Kind::Other, message};
  }
  void Delete(const std::string& path) { nodes_.erase(path); }
  void SetProcess(ProcessId process, ProcessState state) { processes_[process] = state; }
  void SetCurrentUser(UserId user) { currentUser_ = user; }
  void SetMaxNameLength(std::size_t bytes) { maxName_ = bytes; }
  // Another program opens the file at `path`, making it when nothing has the name, and locks
  // it; it holds the lock until LetGoOfLock, whatever happens to the name.
  void HoldLock(const std::string& path) {
    if (Find(path) == nullptr) Put(path, Node{FileKind::Regular, currentUser_, 0644, {}, {}});
    lockHolders_[nodes_.at(path).inode] = kAnotherProgram;
  }
  void LetGoOfLock(const std::string& path) {
    const Node* node = Find(path);
    if (node != nullptr) ReleaseLock(kAnotherProgram, node->inode);
  }
  // Runs `action` once the clock reaches `time`, in the Sleep that takes it there: what another
  // program does while a call waits.
  void At(std::chrono::nanoseconds time, std::function<void()> action) {
    timed_.emplace(time, std::move(action));
  }
  // Runs `action` once, right before the next call of this kind: what another program does at
  // that moment. Calls that `action` makes run no other such action.
  void Before(Call call, std::function<void()> action) { before_[call] = std::move(action); }
  // The next `times` calls of this kind fail so; every later one when `times` is 0.
  void Fail(Call call, FileError error, int times = 0) {
    failures_[call] = Failure{std::move(error), times};
  }
  void Heal() { failures_.clear(); }

  // Looking, without going through the calls.
  const Node* Find(const std::string& path) const {
    const auto found = nodes_.find(path);
    return found == nodes_.end() ? nullptr : &found->second;
  }
  std::optional<std::string> Contents(const std::string& path) const {
    const Node* node = Find(path);
    if (node == nullptr || node->kind != FileKind::Regular) return std::nullopt;
    return node->bytes;
  }
  // The names in `folder`, each with what it is, its owner, mode and contents: equal listings
  // mean nothing there was made, changed or removed.
  std::map<std::string, std::string> Listing(const std::string& folder) const {
    std::map<std::string, std::string> listing;
    for (const auto& [path, node] : nodes_) {
      if (path == "/" || ParentOf(path) != folder) continue;
      std::ostringstream what;
      what << static_cast<int>(node.kind) << " uid " << node.owner << " mode " << std::oct
           << node.permissions << " " << node.bytes;
      listing[path.substr(path.rfind('/') + 1)] = what.str();
    }
    return listing;
  }
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : Listing(folder))
      names.push_back(entry.first);
    return names;
  }
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  // Whether a handle holds the lock of the file at `path`.
  bool Locked(const std::string& path) const {
    const Node* node = Find(path);
    return node != nullptr && lockHolders_.count(node->inode) != 0;
  }
  const std::vector<std::string>& SyncedFolders() const { return syncedFolders_; }

  // The calls.
  FileResult<FileFacts> LookUp(const std::string& path) override {
    if (FileFailure failure = Failing(Call::LookUp)) return *failure;
    const Node* node = Find(path);
    if (node == nullptr) return Missing();
    return FactsOfNode(*node);
  }
  FileResult<std::string> LinkText(const std::string& path) override {
    if (FileFailure failure = Failing(Call::LinkText)) return *failure;
    const Node* node = Find(path);
    if (node == nullptr) return Missing();
    if (node->kind != FileKind::Link) return FileError{FileError::Kind::Other, "Invalid argument"};
    return node->bytes;
  }
  FileResult<std::vector<std::string>> ListFolder(const std::string& folder) override {
    if (FileFailure failure = Failing(Call::ListFolder)) return *failure;
    const Node* node = Find(folder);
    if (node == nullptr || node->kind != FileKind::Folder) return Missing();
    return Names(folder);
  }
  FileResult<FileHandle> OpenToRead(const std::string& path) override {
    if (FileFailure failure = Failing(Call::OpenToRead)) return *failure;
    const Node* node = Find(path);
    if (node == nullptr) return Missing();
    if (node->kind == FileKind::Link) return FileError{FileError::Kind::Link, "Too many levels"};
    if (node->openError) return *node->openError;
    return Open(path);
  }
  FileResult<FileHandle> CreateNew(const std::string& path) override {
    if (FileFailure failure = Failing(Call::CreateNew)) return *failure;
    if (FileFailure tooLong = NameTooLong(path)) return *tooLong;
    if (Find(path) != nullptr) return FileError{FileError::Kind::Exists, "File exists"};
    if (FileFailure missing = NoFolderFor(path)) return *missing;
    Put(path, Node{FileKind::Regular, currentUser_, 0644, {}, {}});
    return Open(path);
  }
  FileResult<FileFacts> FactsOf(FileHandle file) override {
    if (FileFailure failure = Failing(Call::FactsOf)) return *failure;
    const Node* node = Find(handles_.at(file).path);
    // The name was removed while the file was open.
    if (node == nullptr || node->inode != handles_.at(file).inode) return Missing();
    return FactsOfNode(*node);
  }
  FileResult<std::size_t> Read(FileHandle file, std::span<char> buffer) override {
    if (FileFailure failure = Failing(Call::Read)) return *failure;
    OpenEntry& entry = handles_.at(file);
    const std::string& bytes = nodes_.at(entry.path).bytes;
    const std::size_t count = std::min(buffer.size(), bytes.size() - entry.position);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(entry.position), count, buffer.begin());
    entry.position += count;
    return count;
  }
  FileResult<std::size_t> Write(FileHandle file, std::span<const char> bytes) override {
    if (FileFailure failure = Failing(Call::Write)) return *failure;
    Node& node = nodes_.at(handles_.at(file).path);
    node.bytes.append(bytes.data(), bytes.size());
    node.modified = ++clock_;
    return bytes.size();
  }
  FileFailure SetPermissions(FileHandle file, std::uint32_t permissions) override {
    if (FileFailure failure = Failing(Call::SetPermissions)) return failure;
    nodes_.at(handles_.at(file).path).permissions = permissions;
    return std::nullopt;
  }
  FileFailure SetOwner(FileHandle file, UserId owner, GroupId group) override {
    if (FileFailure failure = Failing(Call::SetOwner)) return failure;
    Node& node = nodes_.at(handles_.at(file).path);
    // As on POSIX: only root gives a file away; a user may change its group.
    if (currentUser_ != 0 && owner != node.owner) {
      return FileError{FileError::Kind::Other, "Operation not permitted"};
    }
    node.owner = owner;
    node.group = group;
    return std::nullopt;
  }
  FileFailure SyncData(FileHandle file) override {
    (void)handles_.at(file);
    return Failing(Call::SyncData);
  }
  FileFailure Close(FileHandle file) override {
    const auto found = handles_.find(file);
    if (found == handles_.end()) return FileError{FileError::Kind::Other, "Bad file handle"};
    ReleaseLock(file, found->second.inode);
    handles_.erase(found);
    return Failing(Call::Close);
  }
  FileFailure Rename(const std::string& from, const std::string& to) override {
    if (FileFailure failure = Failing(Call::Rename)) return failure;
    if (FileFailure tooLong = NameTooLong(to)) return tooLong;
    return Move(from, to);
  }
  FileFailure RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    if (FileFailure failure = Failing(Call::RenameWithoutReplacing)) return failure;
    if (FileFailure tooLong = NameTooLong(to)) return tooLong;
    if (Find(to) != nullptr) return FileError{FileError::Kind::Exists, "File exists"};
    return Move(from, to);
  }
  FileFailure Remove(const std::string& path) override {
    if (FileFailure failure = Failing(Call::Remove)) return failure;
    const Node* node = Find(path);
    if (node == nullptr) return Missing();
    if (node->kind == FileKind::Folder) return FileError{FileError::Kind::Other, "Is a folder"};
    nodes_.erase(path);
    return std::nullopt;
  }
  FileFailure SyncFolder(const std::string& folder) override {
    if (FileFailure failure = Failing(Call::SyncFolder)) return failure;
    syncedFolders_.push_back(folder);
    return std::nullopt;
  }
  std::size_t MaxNameLength(const std::string& folder) override {
    (void)folder;
    return maxName_;
  }
  FileResult<FileHandle> OpenLockFile(const std::string& path) override {
    if (FileFailure failure = Failing(Call::OpenLockFile)) return *failure;
    if (FileFailure tooLong = NameTooLong(path)) return *tooLong;
    const Node* node = Find(path);
    if (node != nullptr && node->kind == FileKind::Link) {
      return FileError{FileError::Kind::Link, "Too many levels"};
    }
    if (node == nullptr) {
      if (FileFailure missing = NoFolderFor(path)) return *missing;
      Put(path, Node{FileKind::Regular, currentUser_, 0644, {}, {}});
    }
    return Open(path);
  }
  FileFailure TryLock(FileHandle file) override {
    if (FileFailure failure = Failing(Call::TryLock)) return failure;
    const std::uint64_t inode = handles_.at(file).inode;
    const auto holder = lockHolders_.find(inode);
    if (holder != lockHolders_.end() && holder->second != file) {
      return FileError{FileError::Kind::Busy, "Resource temporarily unavailable"};
    }
    lockHolders_[inode] = file;
    return std::nullopt;
  }
  FileFailure Unlock(FileHandle file) override {
    if (FileFailure failure = Failing(Call::Unlock)) return failure;
    ReleaseLock(file, handles_.at(file).inode);
    return std::nullopt;
  }
  ProcessId CurrentProcess() override { return kProcess; }
  ProcessState StateOf(ProcessId process) override {
    if (process == kProcess) return ProcessState::Running;
    const auto found = processes_.find(process);
    return found == processes_.end() ? ProcessState::Gone : found->second;
  }
  UserId CurrentUser() override { return currentUser_; }
  LocalTime Now() override { return {2024, 6, 11, 10, 15, 0}; }
  std::chrono::nanoseconds SteadyClock() override { return steadyClock_; }
  // Moves the clock on, running on the way what is due by then, in the order of its times.
  void Sleep(std::chrono::nanoseconds duration) override {
    steadyClock_ += std::max(duration, std::chrono::nanoseconds::zero());
    while (!timed_.empty() && timed_.begin()->first <= steadyClock_) {
      const std::function<void()> run = std::move(timed_.begin()->second);
      timed_.erase(timed_.begin());
      run();
    }
  }

 private:
  // The holder of a lock that HoldLock took, which no handle of the calls' is.
  static constexpr FileHandle kAnotherProgram = -1;

  struct Failure {
    FileError error;
    int timesLeft = 0;  // 0: for ever
  };
  struct OpenEntry {
    std::string path;
    std::size_t position = 0;
    std::uint64_t inode = 0;
  };

  static std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  static FileError Missing() { return {FileError::Kind::Missing, "No such file or directory"}; }
  static FileFacts FactsOfNode(const Node& node) {
    FileFacts facts;
    facts.kind = node.kind;
    facts.owner = node.owner;
    facts.group = node.group;
    facts.permissions = node.permissions;
    facts.size = node.bytes.size();
    facts.device = 1;
    facts.inode = node.inode;
    facts.modifiedNs = node.modified;
    return facts;
  }

  // A new file at `path`, replacing whatever was there.
  void Put(const std::string& path, Node node) {
    node.inode = ++lastInode_;
    node.modified = ++clock_;
    nodes_[path] = std::move(node);
  }
  FileFailure NameTooLong(const std::string& path) const {
    if (path.size() - path.rfind('/') - 1 <= maxName_) return std::nullopt;
    return FileError{FileError::Kind::Other, "File name too long"};
  }
  void ReleaseLock(FileHandle file, std::uint64_t inode) {
    const auto holder = lockHolders_.find(inode);
    if (holder != lockHolders_.end() && holder->second == file) lockHolders_.erase(holder);
  }

  FileFailure Failing(Call call) {
    const auto action = before_.find(call);
    if (action != before_.end() && !inAction_) {
      const std::function<void()> run = std::move(action->second);
      before_.erase(action);
      inAction_ = true;
      run();
      inAction_ = false;
    }
    const auto found = failures_.find(call);
    if (found == failures_.end()) return std::nullopt;
    FileError error = found->second.error;
    if (found->second.timesLeft > 0 && --found->second.timesLeft == 0) failures_.erase(found);
    return error;
  }
  FileFailure NoFolderFor(const std::string& path) const {
    const Node* folder = Find(ParentOf(path));
    if (folder == nullptr || folder->kind != FileKind::Folder) return Missing();
    return std::nullopt;
  }
  FileHandle Open(const std::string& path) {
    const FileHandle handle = nextHandle_++;
    handles_[handle] = OpenEntry{path, 0, nodes_.at(path).inode};
    return handle;
  }
  FileFailure Move(const std::string& from, const std::string& to) {
    const auto found = nodes_.find(from);
    if (found == nodes_.end()) return Missing();
    if (FileFailure missing = NoFolderFor(to)) return missing;
    Node moved = std::move(found->second);
    nodes_.erase(found);
    nodes_[to] = std::move(moved);
    for (auto& [handle, entry] : handles_) {
      if (entry.path == from) entry.path = to;
    }
    return std::nullopt;
  }

  std::map<std::string, Node> nodes_;
  std::map<FileHandle, OpenEntry> handles_;
  FileHandle nextHandle_ = 3;
  std::map<ProcessId, ProcessState> processes_;
  std::map<Call, Failure> failures_;
  std::vector<std::string> syncedFolders_;
  UserId currentUser_ = kUser;
  std::size_t maxName_ = 255;
  std::uint64_t lastInode_ = 0;
  std::int64_t clock_ = 0;
  std::map<std::uint64_t, FileHandle> lockHolders_;  // by inode
  std::map<Call, std::function<void()>> before_;
  std::chrono::nanoseconds steadyClock_{0};
  std::multimap<std::chrono::nanoseconds, std::function<void()>> timed_;
  bool inAction_ = false;
};

}  // namespace kalvoro
