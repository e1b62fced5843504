#include "qt/file_settings_store.h"

#include <QFile>

#include <utility>

namespace kalvoro {
namespace {

// The bytes the file system names the file by; an empty path stays empty.
std::string FileName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

}  // namespace

FileSettingsStore::FileSettingsStore(SettingsLocation location)
    : location_(std::move(location)),
      store_(files_, SettingsPaths{FileName(location_.path), FileName(location_.fallbackPath)}) {}

FileSettingsStore::FileSettingsStore(const QString& path)
    : FileSettingsStore(SettingsLocation{path, {}}) {}

}  // namespace kalvoro
