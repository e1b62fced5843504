#include "qt/settings_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kalvoro {
namespace {

// Permission bits do not tell (root writes anywhere, a read-only medium refuses everyone), so a
// file is actually created and removed again.
bool CanCreateFileIn(const QString& dir) {
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("kalvoro-XXXXXX")));
  return probe.open();
}

}  // namespace

bool IsInstalledProgram(const QString& programDir) {
  // The programs go to bin/ and the desktop entry to share/applications/ of the same prefix,
  // whatever the prefix is; a build tree has no such entry.
  return QFileInfo(QDir(programDir)
                       .filePath(QStringLiteral(
                           "../share/applications/io.github.kalvoro.Kalvoro.desktop")))
      .isFile();
}

SettingsLocation ChooseSettingsLocation(const QString& programDir, const QString& userConfigDir) {
  const QString beside = QDir(programDir).filePath(QStringLiteral("set.ini"));
  const bool installed = IsInstalledProgram(programDir);
  if (!installed && (userConfigDir.isEmpty() || CanCreateFileIn(programDir))) return {beside, {}};
  // Without a per-user folder an installed program has nowhere to write, and its saves fail.
  if (userConfigDir.isEmpty()) return {QString(), beside};
  QDir().mkpath(userConfigDir);
  return {QDir(userConfigDir).filePath(QStringLiteral("set.ini")), beside};
}

SettingsLocation DefaultSettingsLocation() {
  return ChooseSettingsLocation(
      QCoreApplication::applicationDirPath(),
      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

}  // namespace kalvoro
