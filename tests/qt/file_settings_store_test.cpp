#include "qt/file_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "settings_read_status.h"

namespace kalvoro {

void PrintTo(const SettingsReadResult& read, std::ostream* out) {
  *out << SettingsReadStatusName(read.status) << " (" << read.bytes.size() << " bytes) "
       << read.reason;
}

namespace {

class FileSettingsStoreTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir.filePath(name); }

  static void Put(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
  }
  static std::optional<std::string> Get(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll().toStdString();
  }

  QTemporaryDir dir;
};

TEST_F(FileSettingsStoreTest, WritesAndReadsTheBytesAsTheyAre) {
  FileSettingsStore store(PathOf("set.ini"));
  EXPECT_EQ(store.Read(), SettingsReadResult::NoFile());  // a first run

  // CR LF, a lone LF, a NUL and bytes beyond ASCII pass untouched.
  const std::string texts[] = {"2670\r\n2790,1320\r\n", std::string("a\nb\0c\xff\r\n", 9), ""};
  for (const std::string& text : texts) {
    ASSERT_TRUE(store.Write(text).written);
    EXPECT_EQ(store.Read(), SettingsReadResult::Bytes(text));
    EXPECT_EQ(Get(store.Location().path), text);
  }
}

TEST_F(FileSettingsStoreTest, AWriteWithNowhereToGoFails) {
  Put(PathOf("file"), "not a folder");
  const QString unwritable[] = {
      PathOf("missing/set.ini"),  // no folder is created
      PathOf("file/set.ini"),     // the folder is a file
      PathOf(""),                 // the file is a folder
  };
  for (const QString& path : unwritable) {
    SCOPED_TRACE(path.toStdString());
    const SettingsWriteResult written = FileSettingsStore(path).Write("x");
    EXPECT_FALSE(written.written);
    // The reason names the file and what went wrong.
    EXPECT_EQ(written.reason.rfind("cannot write " + path.toStdString() + ": ", 0), 0u)
        << written.reason;
    EXPECT_GT(written.reason.size(), path.size() + 15);
    EXPECT_EQ(written.keptAsideAs, "");
  }
  EXPECT_FALSE(QDir(PathOf("missing")).exists());
}

#if defined(Q_OS_UNIX)
// Files may grow only so far, as on a full disk; root is bound by it too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(FileSettingsStoreTest, AFullDiskLeavesTheOldFileWhole) {
  FileSettingsStore store(PathOf("set.ini"));
  const std::string old(2000, 'o');
  ASSERT_TRUE(store.Write(old).written);
  // Larger than the limit by a little (it fails when the file is completed) and by much (it
  // fails while being written).
  for (const std::size_t size : {4100, 1 << 20}) {
    SCOPED_TRACE(size);
    bool written = true;
    {
      const FileSizeLimit limit(4096);
      written = store.Write(std::string(size, 'n')).written;
    }
    EXPECT_FALSE(written);
    const SettingsReadResult read = store.Read();
    EXPECT_TRUE(read == SettingsReadResult::Bytes(old)) << read.bytes.size() << " bytes";
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"set.ini"});
}
#endif

TEST_F(FileSettingsStoreTest, AReadOnlyFolderKeepsTheOldFile) {
  const QString folder = PathOf("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  FileSettingsStore store(folder + "/set.ini");
  ASSERT_TRUE(store.Write("old settings").written);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool refused = !store.Write("new settings").written;
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!refused) GTEST_SKIP() << "this user writes into read-only folders";
  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("old settings"));
}

TEST_F(FileSettingsStoreTest, WhatIsNotARegularFileIsRefusedUnopened) {
  ASSERT_TRUE(QDir().mkpath(PathOf("folder")));
  struct Case {
    QString path;
    const char* what;
  };
  std::vector<Case> cases = {{PathOf("folder"), "a folder"}};
#if defined(Q_OS_UNIX)
  // Opening a FIFO would wait for a writer that never comes.
  ASSERT_EQ(mkfifo(QFile::encodeName(PathOf("fifo")).constData(), 0600), 0);
  cases.push_back({PathOf("fifo"), "a FIFO"});
  if (QFileInfo::exists(QStringLiteral("/dev/null"))) {
    cases.push_back({QStringLiteral("/dev/null"), "a device"});
  }
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(FileSettingsStore(c.path).Read(),
              SettingsReadResult::Refused(c.path.toStdString() + " is " + c.what));
  }
}

#if defined(Q_OS_LINUX)
TEST_F(FileSettingsStoreTest, AReadThatFailsIsUnreadable) {
  // A regular file that opens and then fails to read: the start of the address space.
  const QString path = QStringLiteral("/proc/self/mem");
  if (!QFileInfo(path).isFile()) GTEST_SKIP() << "no " << path.toStdString();
  const SettingsReadResult read = FileSettingsStore(path).Read();
  EXPECT_EQ(read.status, SettingsReadStatus::Unreadable);
  EXPECT_EQ(read.bytes, "");
  EXPECT_EQ(read.reason.rfind("cannot read /proc/self/mem: ", 0), 0u) << read.reason;
}
#endif

#if defined(Q_OS_UNIX)
// Reads a path through the helper, as a user without root's way past permissions: the status
// and the reason, one a line; nothing when the helper could not be run so.
std::optional<std::string> ReadAsUnprivilegedUser(const QString& helper, const QString& path) {
  QProcess reader;
  if (geteuid() == 0) {
    reader.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                  QStringLiteral("--clear-groups"), helper, path});
  } else {
    reader.start(helper, {path});
  }
  if (!reader.waitForStarted(10000) || !reader.waitForFinished(60000)) return std::nullopt;
  if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) return std::nullopt;
  return reader.readAllStandardOutput().toStdString();
}

TEST_F(FileSettingsStoreTest, AFileThatCannotBeOpenedIsUnreadable) {
  // Everyone may pass through the folder and run the helper's copy in it.
  const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
  const QString helper = PathOf("settings_read_probe");
  ASSERT_TRUE(QFile::copy(QStringLiteral(KALVORO_READ_PROBE), helper));
  ASSERT_TRUE(QFile::setPermissions(helper, open));

  Put(PathOf("readable.ini"), "x");
  ASSERT_TRUE(QFile::setPermissions(PathOf("readable.ini"), open));
  const std::optional<std::string> readable =
      ReadAsUnprivilegedUser(helper, PathOf("readable.ini"));
  if (!readable) GTEST_SKIP() << "cannot run a program without privileges here";
  EXPECT_EQ(*readable, "read\n\n");

  Put(PathOf("locked.ini"), "x");
  ASSERT_TRUE(QFile::setPermissions(PathOf("locked.ini"), {}));
  // A folder that may not be searched hides even whether the file is there.
  ASSERT_TRUE(QDir().mkpath(PathOf("private")));
  Put(PathOf("private/set.ini"), "x");
  ASSERT_TRUE(QFile::setPermissions(
      PathOf("private"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  for (const QString& path : {PathOf("locked.ini"), PathOf("private/set.ini")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(ReadAsUnprivilegedUser(helper, path),
              "unreadable\ncannot read " + path.toStdString() + ": Permission denied\n");
  }
}
#endif

TEST_F(FileSettingsStoreTest, ReadsAtMostSixteenMebibytes) {
  const std::size_t limit = FileSettingsStore::kMaxReadBytes;
  std::string big(limit + 5000, 'x');
  big[limit - 1] = 'y';
  Put(PathOf("big.ini"), big);
  const SettingsReadResult read = FileSettingsStore(PathOf("big.ini")).Read();
  ASSERT_EQ(read.status, SettingsReadStatus::Read);
  EXPECT_EQ(read.bytes.size(), limit);
  EXPECT_EQ(read.bytes.back(), 'y');

  big.resize(limit);
  Put(PathOf("exact.ini"), big);
  EXPECT_EQ(FileSettingsStore(PathOf("exact.ini")).Read().bytes.size(), limit);
}

TEST_F(FileSettingsStoreTest, ReadsTheFallbackUntilTheFileItselfExists) {
  const QString installed = PathOf("program/set.ini");
  ASSERT_TRUE(QDir().mkpath(PathOf("program")));
  ASSERT_TRUE(QDir().mkpath(PathOf("user")));
  Put(installed, "installed");
  FileSettingsStore store(SettingsLocation{PathOf("user/set.ini"), installed});

  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("installed"));
  ASSERT_TRUE(store.Write("own").written);
  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("own"));
  EXPECT_EQ(Get(installed), "installed");  // the fallback is never written

  // No fallback and no file: no file.
  EXPECT_EQ(FileSettingsStore(SettingsLocation{PathOf("user/none.ini"), PathOf("none.ini")}).Read(),
            SettingsReadResult::NoFile());

  // Something at the user's name that is no file wins over the fallback too.
  ASSERT_TRUE(QDir().mkpath(PathOf("user/folder.ini")));
  EXPECT_EQ(FileSettingsStore(SettingsLocation{PathOf("user/folder.ini"), installed}).Read().status,
            SettingsReadStatus::Refused);
}

TEST_F(FileSettingsStoreTest, TheFileLivesBesideTheProgramWhenThatFolderTakesFiles) {
  const QString program = PathOf("program");
  const QString user = PathOf("config/Kalvoro");
  ASSERT_TRUE(QDir().mkpath(program));

  const SettingsLocation beside = ChooseSettingsLocation(program, user);
  EXPECT_EQ(beside.path, program + "/set.ini");
  EXPECT_TRUE(beside.fallbackPath.isEmpty());
  EXPECT_FALSE(QDir(user).exists());
  EXPECT_EQ(QDir(program).entryList(QDir::Files), QStringList());  // the probe is gone

  // A folder that takes no files (here: one that is a file) sends it to the user's folder,
  // which is made, and the file beside the program is read until the user's own exists.
  Put(PathOf("program.exe"), "");
  const SettingsLocation perUser = ChooseSettingsLocation(PathOf("program.exe"), user);
  EXPECT_EQ(perUser.path, user + "/set.ini");
  EXPECT_EQ(perUser.fallbackPath, PathOf("program.exe") + "/set.ini");
  EXPECT_TRUE(QDir(user).exists());
}

}  // namespace
}  // namespace kalvoro
