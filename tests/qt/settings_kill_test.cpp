// A program killed while it saves leaves the settings file whole: the old one or the new one,
// never a mixture or a cut-off file. What else it leaves is its temporary file, which the next
// start removes, and the save's lock file, which the next save takes and removes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "qt/file_settings_store.h"
#include "save_loop_texts.h"

namespace kalvoro {
namespace {

TEST(SettingsKillTest, AKilledSaveLeavesOneWholeFile) {
  const auto texts = SaveLoopTexts();
  ASSERT_NE(texts[0], texts[1]);
  ASSERT_EQ(std::count(texts[0].begin(), texts[0].end(), '\n'), kSettingsLineCount);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("set.ini"));
  const QRegularExpression temporary(QStringLiteral("^set\\.ini\\.kalvoro-save-[0-9]+-[0-9]+$"));

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayMs(0, 30);
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    QProcess saver;
    saver.start(QStringLiteral(KALVORO_SAVE_LOOP), {path});
    ASSERT_TRUE(saver.waitForStarted(10000));
    ASSERT_TRUE(saver.waitForReadyRead(10000)) << saver.readAllStandardError().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    saver.kill();
    ASSERT_TRUE(saver.waitForFinished(10000));
    ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit) << "it stopped saving by itself";

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string bytes = file.readAll().toStdString();
    ASSERT_TRUE(bytes == texts[0] || bytes == texts[1]) << bytes.size() << " bytes";
    for (const QString& name :
         QDir(dir.path())
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      ASSERT_TRUE(name == "set.ini" || name == "set.ini.kalvoro-lock" ||
                  temporary.match(name).hasMatch())
          << name.toStdString();
    }
  }
  // Every saver is gone, so a start and a save remove all they left.
  FileSettingsStore store(path);
  EXPECT_TRUE(store.Read().status == SettingsReadStatus::Read);
  EXPECT_TRUE(store.Write(texts[0]).written);
  EXPECT_EQ(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"set.ini"});
}

}  // namespace
}  // namespace kalvoro
