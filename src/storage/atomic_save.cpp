#include "storage/atomic_save.h"

#include <atomic>
#include <string_view>
#include <vector>

#include "storage/file_path.h"
#include "storage/fitting_name.h"

namespace kalvoro {
namespace {

constexpr std::string_view kTemporaryMark = ".kalvoro-save-";

// What SaveTemporaryName adds to the file's name at most: the mark, a process id of ten digits,
// a dash and a save number of twenty.
constexpr std::size_t kTemporarySuffixRoom = kTemporaryMark.size() + 10 + 1 + 20;

std::atomic<std::uint64_t> nextSaveNumber{0};

// Digits without a sign or leading zeros, as SaveTemporaryName writes them; at most `maxDigits`.
// The value is good only when it fits.
std::optional<std::uint64_t> Number(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The process whose save made the temporary of this name (what follows the file's name and the
// mark), if SaveTemporaryName made it. The process id has at most ten digits and is never 0; the
// save number is any number that fits.
std::optional<ProcessId> SaverOf(std::string_view rest) {
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> process = Number(rest.substr(0, dash), 10);
  if (!process || *process == 0) return std::nullopt;
  if (!Number(rest.substr(dash + 1), std::string_view::npos)) return std::nullopt;
  return static_cast<ProcessId>(*process);
}

std::optional<std::string> WriteAll(FileSystem& files, FileHandle file, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const FileResult<std::size_t> wrote =
        files.Write(file, std::span(bytes.data() + done, bytes.size() - done));
    if (!wrote && wrote.Error().kind == FileError::Kind::Interrupted) continue;
    if (!wrote) return wrote.Error().message;
    // A regular file takes at least a byte or says why not.
    if (*wrote == 0) return std::string("the file took no bytes");
    done += *wrote;
  }
  return std::nullopt;
}

// Makes a rename beside `path` last through a crash. Some file systems cannot sync a folder, and
// say so; they have nothing to sync.
FileFailure SyncFolderOf(FileSystem& files, const std::string& path) {
  FileFailure failure = files.SyncFolder(FolderOf(path));
  if (failure && failure->kind == FileError::Kind::Unsupported) return std::nullopt;
  return failure;
}

}  // namespace

std::string SaveTemporaryName(const std::string& path, ProcessId process, std::uint64_t number,
                              std::size_t maxName) {
  std::string name =
      PathIn(FolderOf(path), FittingStem(NameOf(path), kTemporarySuffixRoom, maxName));
  name.append(kTemporaryMark).append(std::to_string(process)).append(1, '-');
  return name.append(std::to_string(number));
}

Replaced ReplaceFileAtomically(FileSystem& files, const std::string& path, const std::string& bytes,
                               const FileFacts* like) {
  const FileResult<FileFacts> old = like ? FileResult<FileFacts>(*like) : files.LookUp(path);
  const bool replacing = old && old->kind == FileKind::Regular;
  const std::size_t maxName = files.MaxNameLength(FolderOf(path));

  std::string temporary;
  std::optional<FileResult<FileHandle>> created;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temporary = SaveTemporaryName(path, files.CurrentProcess(), nextSaveNumber++, maxName);
    created.emplace(files.CreateNew(temporary));
    // A name left by an earlier process that had this one's id is skipped.
    if (*created || created->Error().kind != FileError::Kind::Exists) break;
  }
  if (!*created) return {created->Error().message, false, {}};

  // Until the rename, a failure throws the temporary file away and the old file stays whole.
  OpenFile file(files, **created);
  const auto cancel = [&](std::string error) {
    (void)file.Close();
    (void)files.Remove(temporary);
    return Replaced{std::move(error), false, {}};
  };
  if (replacing) {
    // Root's save would otherwise hand the user's file to root. The owner goes first, since
    // changing it may clear the mode's set-id bits.
    const FileResult<FileFacts> made = files.FactsOf(file.Handle());
    if (!made) return cancel(made.Error().message);
    if (made->owner != old->owner || made->group != old->group) {
      if (const FileFailure failure = files.SetOwner(file.Handle(), old->owner, old->group)) {
        return cancel(failure->message);
      }
    }
    if (const FileFailure failure = files.SetPermissions(file.Handle(), old->permissions)) {
      return cancel(failure->message);
    }
  }
  if (std::optional<std::string> error = WriteAll(files, file.Handle(), bytes)) {
    return cancel(std::move(*error));
  }
  if (const FileFailure failure = files.SyncData(file.Handle())) return cancel(failure->message);
  // What a later save compares the file with: a rename changes none of it.
  const FileResult<FileFacts> written = files.FactsOf(file.Handle());
  if (!written) return cancel(written.Error().message);
  // A failed close may have lost data that no sync has seen yet, as on some network file systems.
  if (const FileFailure failure = file.Close()) {
    (void)files.Remove(temporary);
    return {failure->message, false, {}};
  }
  if (const FileFailure failure = files.Rename(temporary, path)) {
    (void)files.Remove(temporary);
    return {failure->message, false, {}};
  }
  Replaced replaced{std::nullopt, true, written->Identity()};
  if (const FileFailure failure = SyncFolderOf(files, path)) {
    replaced.error =
        "the new file is in place but its folder could not be synced: " + failure->message;
  }
  return replaced;
}

void RemoveStaleSaveTemporaries(FileSystem& files, const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix =
      FittingStem(NameOf(path), kTemporarySuffixRoom, files.MaxNameLength(folder)) +
      std::string(kTemporaryMark);
  // The folder is read once at every start: only names a save makes are looked at any further, so
  // the other files cost no more than their place in the listing.
  const FileResult<std::vector<std::string>> names = files.ListFolder(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::optional<ProcessId> saver = SaverOf(std::string_view(name).substr(prefix.size()));
    // A process that is there, whoever's it is, may be saving still.
    if (!saver || files.StateOf(*saver) != ProcessState::Gone) continue;
    // A folder or a link of that name is nothing a save left.
    const std::string temporary = PathIn(folder, name);
    const FileResult<FileFacts> facts = files.LookUp(temporary);
    if (!facts || facts->kind != FileKind::Regular) continue;
    (void)files.Remove(temporary);
  }
}

MovedAside MoveAsideWithoutReplacing(FileSystem& files, const std::string& from,
                                     const std::string& to) {
  for (int suffix = 0;; ++suffix) {
    const std::string name = suffix == 0 ? to : to + '-' + std::to_string(suffix);
    const FileFailure failure = files.RenameWithoutReplacing(from, name);
    if (!failure) {
      const FileFailure unsynced = SyncFolderOf(files, from);
      return {name, {}, unsynced ? unsynced->message : std::string()};
    }
    if (failure->kind != FileError::Kind::Exists || suffix == kMaxMoveAsideSuffix) {
      return {{}, failure->message, {}};
    }
  }
}

}  // namespace kalvoro
