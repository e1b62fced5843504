// A program killed while it saves leaves the settings file whole: the old one or the new one,
// never a mixture or a cut-off file.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "save_loop_texts.h"

namespace kalvoro {
namespace {

TEST(SettingsKillTest, AKilledSaveLeavesOneWholeFile) {
  const auto texts = SaveLoopTexts();
  ASSERT_NE(texts[0], texts[1]);
  ASSERT_EQ(std::count(texts[0].begin(), texts[0].end(), '\n'), kSettingsLineCount);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("set.ini"));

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
  }
}

}  // namespace
}  // namespace kalvoro
