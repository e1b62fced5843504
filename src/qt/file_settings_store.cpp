/*
 * Loads the settings bytes from the user's own file, or from a fallback when nothing exists at
 * that name, and saves them by replacing the file as a whole. The two calls share
 * keepUnreadableAside_: a read that fails sets it, and the next write then renames that file
 * before putting a new one in its place. Writes never go to the fallback.
 */
#include "qt/file_settings_store.h"

#include <QDateTime>
#include <QDir>

#include <utility>

#if defined(Q_OS_UNIX)
#include <csignal>
#endif

#include "qt/atomic_save.h"
#include "qt/regular_file.h"

namespace kalvoro {
namespace {

void IgnoreFileSizeSignal() {
#if defined(Q_OS_UNIX)
  // Its default action ends the process; ignored, the write fails with EFBIG like any other.
  static const bool ignored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)ignored;
#endif
}

QString Native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

SettingsReadResult ToReadResult(const QString& path, FileRead read) {
  switch (read.kind) {
    case FileRead::Kind::Read:
      return SettingsReadResult::Bytes(std::move(read.bytes));
    case FileRead::Kind::Missing:
      return SettingsReadResult::NoFile();
    case FileRead::Kind::Refused:
      return SettingsReadResult::Refused(
          QStringLiteral("%1 is %2").arg(Native(path), read.detail).toStdString());
    case FileRead::Kind::Failed:
      break;
  }
  return SettingsReadResult::Unreadable(
      QStringLiteral("cannot read %1: %2").arg(Native(path), read.detail).toStdString());
}

SettingsWriteResult CannotWrite(const QString& path, const QString& why) {
  return SettingsWriteResult::Failure(
      QStringLiteral("cannot write %1: %2").arg(Native(path), why).toStdString());
}

}  // namespace

FileSettingsStore::FileSettingsStore(SettingsLocation location) : location_(std::move(location)) {
  IgnoreFileSizeSignal();
}

FileSettingsStore::FileSettingsStore(const QString& path)
    : FileSettingsStore(SettingsLocation{path, {}}) {}

SettingsReadResult FileSettingsStore::Read() {
  // Done once per store, beside the file that Write() would replace: the found path when there is
  // a regular file, else the configured one.
  if (!temporariesRemoved_) {
    const FoundFile found = FindRegularFile(location_.path);
    if (found.kind == FoundFile::Kind::Missing) RemoveStaleSaveTemporaries(location_.path);
    if (found.kind == FoundFile::Kind::Regular) RemoveStaleSaveTemporaries(found.path);
    temporariesRemoved_ = true;
  }
  // The user's own file, once there is anything at its name, wins even when it cannot be read.
  FileRead own = ReadRegularFile(location_.path, kMaxReadBytes);
  // Set afresh by each read and from the user's own file alone, so an unreadable fallback never
  // causes a rename.
  keepUnreadableAside_ = own.kind == FileRead::Kind::Failed;
  if (own.kind != FileRead::Kind::Missing || location_.fallbackPath.isEmpty()) {
    return ToReadResult(location_.path, std::move(own));
  }
  return ToReadResult(location_.fallbackPath,
                      ReadRegularFile(location_.fallbackPath, kMaxReadBytes));
}

SettingsWriteResult FileSettingsStore::Write(const std::string& bytes) {
  if (location_.path.isEmpty()) {
    return SettingsWriteResult::Failure("cannot write the settings: there is no folder for them");
  }
  // Looked up again because the file may have changed since Read().
  const FoundFile found = FindRegularFile(location_.path);
  switch (found.kind) {
    case FoundFile::Kind::Refused:
      return CannotWrite(location_.path, QStringLiteral("it is ") + found.detail);
    case FoundFile::Kind::Failed:
      return CannotWrite(location_.path, found.detail);
    case FoundFile::Kind::Missing:
      keepUnreadableAside_ = false;  // whatever could not be read is gone
      break;
    case FoundFile::Kind::Regular:
      break;
  }
  const QString target = found.kind == FoundFile::Kind::Regular ? found.path : location_.path;

  std::string keptAsideAs;
  // The rename must come before the replacement, which would otherwise destroy the unreadable
  // file's contents. If it fails, nothing is written and the flag stays set, so the next write
  // tries again.
  if (keepUnreadableAside_) {
    // The stamp counts whole seconds; a second file kept aside under the same stamp gets "-1"
    // after it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const MovedAside moved =
        MoveAsideWithoutReplacing(target, target + QStringLiteral(".unreadable-") + stamp);
    if (moved.name.isEmpty()) {
      return CannotWrite(
          location_.path,
          QStringLiteral("the file that could not be read cannot be kept aside: ") + moved.error);
    }
    keptAsideAs = Native(moved.name).toStdString();
    // Cleared before the save is tried: even if that fails, the old file has already moved.
    keepUnreadableAside_ = false;
  }

  SettingsWriteResult result = SettingsWriteResult::Success();
  if (const std::optional<QString> error = ReplaceFileAtomically(target, bytes)) {
    result = CannotWrite(location_.path, *error);
  }
  // Filled in on failure too, so the caller can still tell where the old file went.
  result.keptAsideAs = std::move(keptAsideAs);
  return result;
}

}  // namespace kalvoro
