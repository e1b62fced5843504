/*
 * Checks which set.ini path is chosen for a program's folder, and which second path is to be read
 * meanwhile, by building real folder trees and asking ChooseSettingsLocation and
 * IsInstalledProgram about them. The tests go from a folder that takes files or refuses them,
 * through imitated installations, to one made by CMake's own install step. The fixture is built
 * anew for each test, so each starts in an empty temporary folder that is removed afterwards.
 */
#include "qt/settings_location.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "settings_test_files.h"

namespace kalvoro {
namespace {

class SettingsLocationTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

TEST_F(SettingsLocationTest, TheFileLivesBesideTheProgramWhenThatFolderTakesFiles) {
  const QString program = PathOf("program");
  const QString user = PathOf("config/Kalvoro");
  ASSERT_TRUE(QDir().mkpath(program));

  const SettingsLocation beside = ChooseSettingsLocation(program, user);
  EXPECT_EQ(beside.path, program + "/set.ini");
  EXPECT_TRUE(beside.fallbackPath.isEmpty());
  // Choosing the program's own folder must not create the user's folder as a side effect.
  EXPECT_FALSE(QDir(user).exists());
  EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList());  // the probe is gone

  // A folder that takes no files (here: one that is a file) sends it to the user's folder,
  // which is made, and the file beside the program is read until the user's own exists.
  Put(PathOf("program.exe"), "");
  // Nothing can be created beneath a regular file, not even by root, whom permission bits would
  // not stop.
  const SettingsLocation perUser = ChooseSettingsLocation(PathOf("program.exe"), user);
  EXPECT_EQ(perUser.path, user + "/set.ini");
  EXPECT_EQ(perUser.fallbackPath, PathOf("program.exe") + "/set.ini");
  EXPECT_TRUE(QDir(user).exists());
}

TEST_F(SettingsLocationTest, AnInstalledProgramNeverWritesIntoItsInstallation) {
  struct Case {
    const char* name;
    const char* desktopEntry;  // what lies where an installation puts the desktop entry
    bool installed;
  };
  const Case cases[] = {
      {"installed", "share/applications/io.github.kalvoro.Kalvoro.desktop", true},
      {"another program's entry", "share/applications/other.desktop", false},
      {"a folder of that name", "share/applications/io.github.kalvoro.Kalvoro.desktop/", false},
      {"a build tree or a copied folder", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's name doubles as its folder, so names must differ or one case would find another's
    // desktop entry.
    const QString prefix = PathOf(c.name);
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    if (c.desktopEntry) {
      const QString entry = prefix + "/" + c.desktopEntry;
      // For an entry ending in a slash, path() drops only that slash, so this already makes the
      // folder named like the entry; otherwise it makes share/applications.
      ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
      if (entry.endsWith('/')) {
        ASSERT_TRUE(QDir().mkpath(entry));
      } else {
        Put(entry, "[Desktop Entry]\n");
      }
    }
    const QString user = prefix + "/home/.config/Kalvoro";
    EXPECT_EQ(IsInstalledProgram(prefix + "/bin"), c.installed);
    // The folder of programs takes files, as it does for root.
    const SettingsLocation location = ChooseSettingsLocation(prefix + "/bin", user);
    EXPECT_EQ(location.path, c.installed ? user + "/set.ini" : prefix + "/bin/set.ini");
    EXPECT_EQ(location.fallbackPath, c.installed ? prefix + "/bin/set.ini" : QString());
  }
}

TEST_F(SettingsLocationTest, ARealInstallationIsToldFromTheBuildTree) {
  const QString prefix = PathOf("prefix");
  QProcess install;
  install.start(QStringLiteral(KALVORO_CMAKE),
                {"--install", QStringLiteral(KALVORO_BUILD_TREE), "--prefix", prefix});
  // Copying a whole build can outlast the default wait of 30 seconds, hence two minutes.
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  // The literals join around the macro, which must therefore expand to a string literal; path()
  // then drops the program's name.
  const QString programDir = QFileInfo(prefix + "/" KALVORO_INSTALL_BINDIR "/kalvoro").path();
  ASSERT_TRUE(QFileInfo(programDir + "/kalvoro").isExecutable());
  EXPECT_TRUE(IsInstalledProgram(programDir));
  EXPECT_EQ(ChooseSettingsLocation(programDir, PathOf("user")).path, PathOf("user") + "/set.ini");

  // The counterpart: the folder given for the uninstalled program must not count as an
  // installation.
  EXPECT_FALSE(IsInstalledProgram(QStringLiteral(KALVORO_PROGRAM_DIR)));
}

}  // namespace
}  // namespace kalvoro
