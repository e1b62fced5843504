#include "qt/file_settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace kalvoro {
namespace {

// Permission bits do not tell (root writes anywhere, a read-only medium refuses everyone), so a
// file is actually created and removed again.
bool CanCreateFileIn(const QString& dir) {
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("kalvoro-XXXXXX")));
  return probe.open();
}

std::string CannotRead(const QString& path, const QString& error) {
  return QStringLiteral("cannot read %1: %2")
      .arg(QDir::toNativeSeparators(path), error)
      .toStdString();
}

// What is at a path, found without opening it: opening a FIFO waits for a writer, and opening a
// device may do something.
struct PathProbe {
  enum class Kind { Missing, RegularFile, Other, Unknown } kind;
  QString detail;  // what the other thing is, or why nothing could be found out
};

#if defined(Q_OS_UNIX)
PathProbe Probe(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
    // A folder on the way that is a file means no file as much as a missing name does.
    if (errno == ENOENT || errno == ENOTDIR) return {PathProbe::Kind::Missing, {}};
    return {PathProbe::Kind::Unknown, QString::fromLocal8Bit(std::strerror(errno))};
  }
  if (S_ISREG(info.st_mode)) return {PathProbe::Kind::RegularFile, {}};
  if (S_ISDIR(info.st_mode)) return {PathProbe::Kind::Other, QStringLiteral("a folder")};
  if (S_ISFIFO(info.st_mode)) return {PathProbe::Kind::Other, QStringLiteral("a FIFO")};
  if (S_ISSOCK(info.st_mode)) return {PathProbe::Kind::Other, QStringLiteral("a socket")};
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    return {PathProbe::Kind::Other, QStringLiteral("a device")};
  }
  return {PathProbe::Kind::Other, QStringLiteral("not a regular file")};
}
#else
PathProbe Probe(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {PathProbe::Kind::Missing, {}};
  if (info.isFile()) return {PathProbe::Kind::RegularFile, {}};
  if (info.isDir()) return {PathProbe::Kind::Other, QStringLiteral("a folder")};
  return {PathProbe::Kind::Other, QStringLiteral("not a regular file")};
}
#endif

SettingsReadResult ReadAtMost(const QString& path, const PathProbe& probe, qint64 limit) {
  switch (probe.kind) {
    case PathProbe::Kind::Missing:
      return SettingsReadResult::NoFile();
    case PathProbe::Kind::Unknown:
      return SettingsReadResult::Unreadable(CannotRead(path, probe.detail));
    case PathProbe::Kind::Other:
      return SettingsReadResult::Refused(QStringLiteral("%1 is %2")
                                             .arg(QDir::toNativeSeparators(path), probe.detail)
                                             .toStdString());
    case PathProbe::Kind::RegularFile:
      break;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return SettingsReadResult::Unreadable(CannotRead(path, file.errorString()));
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::clamp<qint64>(file.size(), 0, limit)));
  char chunk[1 << 16];
  for (qint64 left = limit; left > 0;) {
    const qint64 got = file.read(chunk, std::min<qint64>(sizeof chunk, left));
    // What came before a failure is a cut-off file, not the settings.
    if (got < 0) return SettingsReadResult::Unreadable(CannotRead(path, file.errorString()));
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    left -= got;
  }
  return SettingsReadResult::Bytes(std::move(bytes));
}

SettingsWriteResult CannotWrite(const QSaveFile& file) {
  return SettingsWriteResult::Failure(
      QStringLiteral("cannot write %1: %2")
          .arg(QDir::toNativeSeparators(file.fileName()), file.errorString())
          .toStdString());
}

}  // namespace

SettingsLocation ChooseSettingsLocation(const QString& programDir, const QString& userConfigDir) {
  const QString beside = QDir(programDir).filePath(QStringLiteral("set.ini"));
  if (userConfigDir.isEmpty() || CanCreateFileIn(programDir)) return {beside, {}};
  QDir().mkpath(userConfigDir);
  return {QDir(userConfigDir).filePath(QStringLiteral("set.ini")), beside};
}

SettingsLocation DefaultSettingsLocation() {
  return ChooseSettingsLocation(
      QCoreApplication::applicationDirPath(),
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString SettingsFilePath() {
  return DefaultSettingsLocation().path;
}

SettingsReadResult FileSettingsStore::Read() {
  // The user's own file, once there is anything at its name, wins even when it cannot be read.
  const PathProbe own = Probe(location_.path);
  if (own.kind != PathProbe::Kind::Missing || location_.fallbackPath.isEmpty()) {
    return ReadAtMost(location_.path, own, kMaxReadBytes);
  }
  return ReadAtMost(location_.fallbackPath, Probe(location_.fallbackPath), kMaxReadBytes);
}

SettingsWriteResult FileSettingsStore::Write(const std::string& bytes) {
  QSaveFile file(location_.path);
  if (!file.open(QIODevice::WriteOnly)) return CannotWrite(file);
  const auto size = static_cast<qint64>(bytes.size());
  // Without commit() the temporary file is thrown away and the old file stays. The flush comes
  // first because commit() misses a flush that fails (QTBUG-75077) and would put a cut-off file
  // in place of the old one.
  if (file.write(bytes.data(), size) != size || !file.flush() || !file.commit()) {
    return CannotWrite(file);
  }
  return SettingsWriteResult::Success();
}

}  // namespace kalvoro
