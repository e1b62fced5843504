#include "storage/regular_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "storage/file_path.h"

namespace kalvoro {
namespace {

// Links lead on through at most this many links, as the system itself would follow.
constexpr int kMaxLinks = 40;

FoundFile Refused(std::string what, bool throughLink) {
  return {FoundFile::Kind::Refused,
          {},
          throughLink ? "a link to " + what : std::move(what),
          throughLink,
          {}};
}

FoundFile Failed(const FileError& error) {
  return {FoundFile::Kind::Failed, {}, error.message, false, {}};
}

FileRead ReadFailure(FoundFile found, std::optional<FileIdentity> identity = std::nullopt) {
  return {found.kind == FoundFile::Kind::Refused ? FileRead::Kind::Refused : FileRead::Kind::Failed,
          {},
          std::move(found.detail),
          identity};
}

std::string KindOf(FileKind kind) {
  switch (kind) {
    case FileKind::Folder:
      return "a folder";
    case FileKind::Fifo:
      return "a FIFO";
    case FileKind::Socket:
      return "a socket";
    case FileKind::Device:
      return "a device";
    case FileKind::Regular:
    case FileKind::Link:
    case FileKind::Other:
      break;
  }
  return "not a regular file";
}

// What a found file must be once opened or looked up: regular, and the user's own when a link
// led to it.
std::optional<FoundFile> Unacceptable(FileSystem& files, const FileFacts& facts, bool throughLink) {
  if (facts.kind != FileKind::Regular) return Refused(KindOf(facts.kind), throughLink);
  if (throughLink && facts.owner != files.CurrentUser()) {
    return Refused("a file owned by another user", throughLink);
  }
  return std::nullopt;
}

}  // namespace

FoundFile FindRegularFile(FileSystem& files, const std::string& path) {
  std::string current = path;
  bool throughLink = false;
  for (int links = 0;; ++links) {
    const FileResult<FileFacts> facts = files.LookUp(current);
    if (!facts) {
      // A folder on the way that is a file means no file as much as a missing name does.
      if (facts.Error().kind != FileError::Kind::Missing) return Failed(facts.Error());
      if (!throughLink) return {};
      return Refused("nothing", throughLink);
    }
    if (facts->kind != FileKind::Link) {
      if (std::optional<FoundFile> refused = Unacceptable(files, *facts, throughLink)) {
        return *refused;
      }
      return {FoundFile::Kind::Regular, current, {}, throughLink, *facts};
    }
    if (facts->owner != files.CurrentUser()) {
      return Refused("a link owned by another user", throughLink);
    }
    if (links == kMaxLinks)
      return {FoundFile::Kind::Refused, {}, "a chain of too many links", true, {}};
    const FileResult<std::string> text = files.LinkText(current);
    if (!text) return Failed(text.Error());
    current = LinkTarget(current, *text);
    throughLink = true;
  }
}

FileRead ReadRegularFile(FileSystem& files, const std::string& path, std::uint64_t limit) {
  FoundFile found = FindRegularFile(files, path);
  if (found.kind == FoundFile::Kind::Missing) return {};
  if (found.kind != FoundFile::Kind::Regular) return ReadFailure(std::move(found));

  // Whatever took the file's place since it was looked up is not followed (a link), not waited
  // for (a FIFO) and not read (anything but the regular file it was).
  const FileResult<FileHandle> handle = files.OpenToRead(found.path);
  if (!handle) {
    if (handle.Error().kind == FileError::Kind::Missing) return {};
    if (handle.Error().kind == FileError::Kind::Link) {
      return ReadFailure(Refused("a link", found.throughLink));
    }
    // The file stays as it was found, so that a save can tell whether it is still the one.
    return ReadFailure(Failed(handle.Error()), found.facts.Identity());
  }
  const OpenFile file(files, *handle);
  const FileResult<FileFacts> facts = files.FactsOf(file.Handle());
  if (!facts) return ReadFailure(Failed(facts.Error()));
  if (std::optional<FoundFile> refused = Unacceptable(files, *facts, found.throughLink)) {
    return ReadFailure(std::move(*refused));
  }

  FileRead read{FileRead::Kind::Read, {}, {}, facts->Identity()};
  read.bytes.reserve(static_cast<std::size_t>(std::min(facts->size, limit)));
  std::array<char, std::size_t{1} << 16> chunk{};
  for (std::uint64_t left = limit; left > 0;) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), left));
    const FileResult<std::size_t> got = files.Read(file.Handle(), std::span(chunk.data(), wanted));
    if (!got && got.Error().kind == FileError::Kind::Interrupted) continue;
    // What came before a failure is a cut-off file, not the settings.
    if (!got) return ReadFailure(Failed(got.Error()), facts->Identity());
    if (*got == 0) break;
    read.bytes.append(chunk.data(), *got);
    left -= *got;
  }
  return read;
}

}  // namespace kalvoro
