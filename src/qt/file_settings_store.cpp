#include "qt/file_settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

namespace kalvoro {
namespace {

// Permission bits do not tell (root writes anywhere, a read-only medium refuses everyone), so a
// file is actually created and removed again.
bool CanCreateFileIn(const QString& dir) {
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("kalvoro-XXXXXX")));
  return probe.open();
}

std::optional<std::string> ReadAtMost(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(std::clamp<qint64>(file.size(), 0, limit)));
  char chunk[1 << 16];
  for (qint64 left = limit; left > 0;) {
    const qint64 got = file.read(chunk, std::min<qint64>(sizeof chunk, left));
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    left -= got;
  }
  return bytes;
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

std::optional<std::string> FileSettingsStore::Read() {
  // The user's own file, once it exists, wins even when it cannot be read.
  if (location_.fallbackPath.isEmpty() || QFileInfo::exists(location_.path)) {
    return ReadAtMost(location_.path, kMaxReadBytes);
  }
  return ReadAtMost(location_.fallbackPath, kMaxReadBytes);
}

bool FileSettingsStore::Write(const std::string& bytes) {
  QSaveFile file(location_.path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const auto size = static_cast<qint64>(bytes.size());
  // Without commit() the temporary file is thrown away and the old file stays. The flush comes
  // first because commit() misses a flush that fails (QTBUG-75077) and would put a cut-off file
  // in place of the old one.
  if (file.write(bytes.data(), size) != size || !file.flush()) return false;
  return file.commit();
}

}  // namespace kalvoro
