// A save that fails anywhere on the way, as a failing disk or a full one makes it fail, leaves the
// old settings file byte for byte as it was, and the program carries on. The failures are made
// with strace's fault injection and a file-size limit on the probe helper.
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include <sys/resource.h>

#include "save_loop_texts.h"
#include "settings_test_files.h"

namespace kalvoro {
namespace {

class SettingsFaultTest : public ::testing::Test {
 protected:
  // A folder with a settings file that holds the first of the two texts.
  QString FolderWithOldFile(const QString& name) const {
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    Put(folder + "/set.ini", texts[0]);
    return folder;
  }

  static QByteArray NewText() { return QByteArray::fromStdString(SaveLoopTexts()[1]); }

  const std::array<std::string, 2> texts = SaveLoopTexts();
  QTemporaryDir dir;
};

// Strace follows the helper and makes one system call of it fail.
class InjectedFaultTest : public SettingsFaultTest {
 protected:
  void SetUp() override {
    strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed";
    // LeakSanitizer cannot work in a traced process; the helper's runs elsewhere check leaks.
    sanitizerOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", sanitizerOptions + ":detect_leaks=0");
  }
  void TearDown() override { qputenv("ASAN_OPTIONS", sanitizerOptions); }

  // Which call of `syscall` by its thread (counting from 1) first has `marker` in its line when
  // the helper saves into `folder` with `steps`: found by running it once under strace, which
  // shows the files behind descriptors.
  int CallNumber(const QString& folder, const QString& syscall, const std::string& marker,
                 const QStringList& steps = {"--save-stdin"}) const {
    const QString log = dir.filePath("strace.log");
    const ProbeRun run =
        RunProbe(strace,
                 QStringList{"-f", "-qq", "-y", "-e", "trace=" + syscall, "-o", log,
                             QStringLiteral(KALVORO_SETTINGS_PROBE), folder + "/set.ini"} +
                     steps,
                 NewText());
    EXPECT_TRUE(run.ranToEnd) << run.errors;
    std::ifstream lines(log.toStdString());
    std::map<std::string, int> callsOfThread;
    const std::string call = syscall.toStdString() + "(";
    for (std::string line; std::getline(lines, line);) {
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      const std::string thread = line.substr(0, space);
      const std::size_t start = line.find_first_not_of(' ', space);
      if (line.compare(start, call.size(), call) != 0) continue;
      ++callsOfThread[thread];
      if (line.find(marker) != std::string::npos) return callsOfThread[thread];
    }
    return 0;
  }

  // Saves the new text into `folder` with `steps`, that call of `syscall` failing with `error`.
  ProbeRun SaveFailing(const QString& folder, const QString& syscall, int number, const char* error,
                       const QStringList& steps = {"--save-stdin"}) const {
    return RunProbe(
        strace,
        QStringList{"-f", "-qq", "-e", "trace=" + syscall, "-e",
                    QStringLiteral("inject=%1:error=%2:when=%3").arg(syscall, error).arg(number),
                    "-o", "/dev/null", QStringLiteral(KALVORO_SETTINGS_PROBE),
                    folder + "/set.ini"} +
            steps,
        NewText());
  }

  QString strace;
  QByteArray sanitizerOptions;
};

TEST_F(InjectedFaultTest, AFailureBeforeTheRenameLeavesTheOldFileWhole) {
  struct Case {
    const char* syscall;
    const char* error;
    int errorNumber;
  };
  const Case cases[] = {
      {"openat", "EMFILE", EMFILE},    {"fchmod", "EPERM", EPERM}, {"write", "ENOSPC", ENOSPC},
      {"write", "EIO", EIO},           {"write", "EFBIG", EFBIG},  {"fdatasync", "EIO", EIO},
      {"fdatasync", "ENOSPC", ENOSPC}, {"close", "EIO", EIO},      {"close", "EDQUOT", EDQUOT},
      {"close", "ENOSPC", ENOSPC},     {"rename", "EIO", EIO},     {"rename", "EXDEV", EXDEV},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.syscall) + " " + c.error;
    SCOPED_TRACE(name);
    const int number = CallNumber(FolderWithOldFile(QString::fromStdString(name + " probe")),
                                  c.syscall, "kalvoro-save-");
    ASSERT_GT(number, 0) << "the save makes no such call";

    const QString folder = FolderWithOldFile(QString::fromStdString(name));
    const auto before = FolderListing(folder);
    const ProbeRun run = SaveFailing(folder, c.syscall, number, c.error);
    ASSERT_TRUE(run.ranToEnd) << run.errors;
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[0], "read");
    EXPECT_EQ(run.lines[2], "not written");
    EXPECT_EQ(run.lines[3],
              "cannot write " + folder.toStdString() + "/set.ini: " + std::strerror(c.errorNumber));
    // The old file is there as it was, and no temporary file is left.
    EXPECT_EQ(FolderListing(folder), before);
  }
}

TEST_F(InjectedFaultTest, AnInterruptedWriteGoesOn) {
  const int number = CallNumber(FolderWithOldFile("probe"), "write", "kalvoro-save-");
  ASSERT_GT(number, 0);
  const QString folder = FolderWithOldFile("interrupted");
  const ProbeRun run = SaveFailing(folder, "write", number, "EINTR");
  ASSERT_TRUE(run.ranToEnd) << run.errors;
  EXPECT_EQ(run.lines, (std::vector<std::string>{"read", "", "written", "", ""}));
  EXPECT_EQ(Get(folder + "/set.ini"), texts[1]);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
}

TEST_F(InjectedFaultTest, AFolderThatCannotBeSyncedIsReported) {
  const QString probe = FolderWithOldFile("probe");
  const int number = CallNumber(probe, "fsync", ("<" + probe + ">").toStdString());
  ASSERT_GT(number, 0) << "the folder is not synced";
  const QString folder = FolderWithOldFile("unsynced");
  const ProbeRun run = SaveFailing(folder, "fsync", number, "EIO");
  ASSERT_TRUE(run.ranToEnd) << run.errors;
  ASSERT_EQ(run.lines.size(), 5u);
  EXPECT_EQ(run.lines[2], "not written");
  EXPECT_EQ(run.lines[3], "cannot write " + folder.toStdString() +
                              "/set.ini: the new file is in place but its folder could not be "
                              "synced: Input/output error");
  // A crash might still bring back the old file; until then the new one is whole.
  EXPECT_EQ(Get(folder + "/set.ini"), texts[1]);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
}

TEST_F(InjectedFaultTest, AFolderThatCannotBeSyncedAfterKeepingAFileAsideIsReported) {
  const QStringList steps = {"--keep-aside", "--save-stdin"};
  const QString probe = FolderWithOldFile("probe");
  // The first sync of the folder is the one after the old file was moved aside.
  const int number = CallNumber(probe, "fsync", ("<" + probe + ">").toStdString(), steps);
  ASSERT_GT(number, 0) << "the folder is not synced";
  const QString folder = FolderWithOldFile("unsynced");
  const ProbeRun run = SaveFailing(folder, "fsync", number, "EIO", steps);
  ASSERT_TRUE(run.ranToEnd) << run.errors;
  ASSERT_EQ(run.lines.size(), 5u);
  EXPECT_EQ(run.lines[2], "not written");
  const std::string kept = run.lines[4];
  EXPECT_EQ(run.lines[3], "cannot write " + folder.toStdString() +
                              "/set.ini: the old file was kept aside as " + kept +
                              " but its folder could not be synced: Input/output error");
  // The old file is kept and the new one in place, as far as a crash spares them.
  EXPECT_EQ(Get(QString::fromStdString(kept)), texts[0]);
  EXPECT_EQ(Get(folder + "/set.ini"), texts[1]);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(SettingsFaultTest, AFileSizeLimitFailsTheSaveAndTheProgramCarriesOn) {
  // Larger than the limit by a little (the last write is cut short, the next one refused) and by
  // much.
  for (const int size : {4100, 1 << 20}) {
    SCOPED_TRACE(size);
    const QString folder = FolderWithOldFile(QString::number(size));
    const auto before = FolderListing(folder);
    const ProbeRun run = RunProbe(QStringLiteral(KALVORO_SETTINGS_PROBE),
                                  {folder + "/set.ini", "--save-stdin"}, QByteArray(size, 'n'), [] {
                                    // The limit's signal ends a program that does not ignore it.
                                    std::signal(SIGXFSZ, SIG_DFL);
                                    const rlimit limit{4096, 4096};
                                    ::setrlimit(RLIMIT_FSIZE, &limit);
                                  });
    ASSERT_TRUE(run.ranToEnd) << "the helper did not carry on: " << run.errors;
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[2], "not written");
    EXPECT_EQ(run.lines[3], "cannot write " + folder.toStdString() + "/set.ini: File too large");
    EXPECT_EQ(FolderListing(folder), before);
  }
}

}  // namespace
}  // namespace kalvoro
