// A file system in memory for the settings file's policy: files, folders, links, FIFOs and
// devices owned by any user, processes in any state, and any call made to fail, so that the
// cases a real disk cannot make on demand can be made in a test.
#pragma once

#include <algorithm>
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
    SyncData,
    Close,
    Rename,
    RenameWithoutReplacing,
    Remove,
    SyncFolder,
  };

  struct Node {
    FileKind kind = FileKind::Regular;
    UserId owner = kUser;
    std::uint32_t permissions = 0644;
    std::string bytes;  // a file's contents, a link's text
    // Opening it fails so, as a file this user may not read.
    std::optional<FileError> openError;
  };

  FakeFileSystem() { nodes_["/"] = Node{FileKind::Folder, kUser, 0755, {}, {}}; }

  // Setting up, as a user or another program would.
  void AddFolder(const std::string& path, UserId owner = kUser) {
    nodes_[path] = Node{FileKind::Folder, owner, 0755, {}, {}};
  }
  void AddFile(const std::string& path, std::string bytes, UserId owner = kUser,
               std::uint32_t permissions = 0644) {
    nodes_[path] = Node{FileKind::Regular, owner, permissions, std::move(bytes), {}};
  }
  void AddLink(const std::string& path, std::string text, UserId owner = kUser) {
    nodes_[path] = Node{FileKind::Link, owner, 0777, std::move(text), {}};
  }
  void AddSpecial(const std::string& path, FileKind kind) {
    nodes_[path] = Node{kind, kUser, 0644, {}, {}};
  }
  void MakeUnreadable(const std::string& path, const std::string& message = "Permission denied") {
    nodes_.at(path).openError = FileError{FileError::Kind::Other, message};
  }
  void Delete(const std::string& path) { nodes_.erase(path); }
  void SetProcess(ProcessId process, ProcessState state) { processes_[process] = state; }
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
    if (Find(path) != nullptr) return FileError{FileError::Kind::Exists, "File exists"};
    if (FileFailure missing = NoFolderFor(path)) return *missing;
    nodes_[path] = Node{FileKind::Regular, kUser, 0644, {}, {}};
    return Open(path);
  }
  FileResult<FileFacts> FactsOf(FileHandle file) override {
    if (FileFailure failure = Failing(Call::FactsOf)) return *failure;
    return FactsOfNode(nodes_.at(handles_.at(file).path));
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
    nodes_.at(handles_.at(file).path).bytes.append(bytes.data(), bytes.size());
    return bytes.size();
  }
  FileFailure SetPermissions(FileHandle file, std::uint32_t permissions) override {
    if (FileFailure failure = Failing(Call::SetPermissions)) return failure;
    nodes_.at(handles_.at(file).path).permissions = permissions;
    return std::nullopt;
  }
  FileFailure SyncData(FileHandle file) override {
    (void)handles_.at(file);
    return Failing(Call::SyncData);
  }
  FileFailure Close(FileHandle file) override {
    if (handles_.erase(file) == 0) return FileError{FileError::Kind::Other, "Bad file handle"};
    return Failing(Call::Close);
  }
  FileFailure Rename(const std::string& from, const std::string& to) override {
    if (FileFailure failure = Failing(Call::Rename)) return failure;
    return Move(from, to);
  }
  FileFailure RenameWithoutReplacing(const std::string& from, const std::string& to) override {
    if (FileFailure failure = Failing(Call::RenameWithoutReplacing)) return failure;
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
  ProcessId CurrentProcess() override { return kProcess; }
  ProcessState StateOf(ProcessId process) override {
    if (process == kProcess) return ProcessState::Running;
    const auto found = processes_.find(process);
    return found == processes_.end() ? ProcessState::Gone : found->second;
  }
  UserId CurrentUser() override { return kUser; }
  LocalTime Now() override { return {2024, 6, 11, 10, 15, 0}; }

 private:
  struct Failure {
    FileError error;
    int timesLeft = 0;  // 0: for ever
  };
  struct OpenEntry {
    std::string path;
    std::size_t position = 0;
  };

  static std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  static FileError Missing() { return {FileError::Kind::Missing, "No such file or directory"}; }
  static FileFacts FactsOfNode(const Node& node) {
    return {node.kind, node.owner, node.permissions, node.bytes.size()};
  }

  FileFailure Failing(Call call) {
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
    handles_[handle] = OpenEntry{path, 0};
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
};

}  // namespace kalvoro
