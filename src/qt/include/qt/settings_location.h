// Where the settings file lives.
#pragma once

#include <QString>

namespace kalvoro {

// Where the settings file is read and written.
struct SettingsLocation {
  QString path;
  // Read instead while `path` does not exist yet, so that a file installed beside the program
  // carries over to a per-user file; empty for none.
  QString fallbackPath;
};

// Whether the program in `programDir` was installed (by `cmake --install` or a package) rather
// than run from a build tree or a copied folder: an installation lays down the desktop entry in
// the data folder beside the folder of programs.
bool IsInstalledProgram(const QString& programDir);

// "set.ini" in `programDir` when the program is not installed and a file can be created there;
// otherwise in `userConfigDir`, which is created, reading the file beside the program until the
// user's own exists. An installed program never writes into its installation.
SettingsLocation ChooseSettingsLocation(const QString& programDir, const QString& userConfigDir);
// The location for this program: its executable's folder, else the platform's per-user
// configuration folder. Needs the application object.
SettingsLocation DefaultSettingsLocation();

}  // namespace kalvoro
