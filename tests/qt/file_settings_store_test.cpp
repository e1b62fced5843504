#include "qt/file_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace kalvoro {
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
  EXPECT_EQ(store.Read(), std::nullopt);  // a first run

  // CR LF, a lone LF, a NUL and bytes beyond ASCII pass untouched.
  const std::string texts[] = {"2670\r\n2790,1320\r\n", std::string("a\nb\0c\xff\r\n", 9), ""};
  for (const std::string& text : texts) {
    ASSERT_TRUE(store.Write(text));
    EXPECT_EQ(store.Read(), text);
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
    EXPECT_FALSE(FileSettingsStore(path).Write("x"));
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
  ASSERT_TRUE(store.Write(old));
  // Larger than the limit by a little (it fails when the file is completed) and by much (it
  // fails while being written).
  for (const std::size_t size : {4100, 1 << 20}) {
    SCOPED_TRACE(size);
    bool written = true;
    {
      const FileSizeLimit limit(4096);
      written = store.Write(std::string(size, 'n'));
    }
    EXPECT_FALSE(written);
    const std::optional<std::string> read = store.Read();
    EXPECT_TRUE(read == old) << (read ? read->size() : 0) << " bytes";
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"set.ini"});
}
#endif

TEST_F(FileSettingsStoreTest, AReadOnlyFolderKeepsTheOldFile) {
  const QString folder = PathOf("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  FileSettingsStore store(folder + "/set.ini");
  ASSERT_TRUE(store.Write("old settings"));
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool refused = !store.Write("new settings");
  QFile::setPermissions(folder,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!refused) GTEST_SKIP() << "this user writes into read-only folders";
  EXPECT_EQ(store.Read(), "old settings");
}

TEST_F(FileSettingsStoreTest, AFileThatCannotBeReadGivesNothing) {
  ASSERT_TRUE(QDir().mkpath(PathOf("folder")));
  EXPECT_EQ(FileSettingsStore(PathOf("folder")).Read(), std::nullopt);
}

TEST_F(FileSettingsStoreTest, ReadsAtMostSixteenMebibytes) {
  const std::size_t limit = FileSettingsStore::kMaxReadBytes;
  std::string big(limit + 5000, 'x');
  big[limit - 1] = 'y';
  Put(PathOf("big.ini"), big);
  const std::optional<std::string> read = FileSettingsStore(PathOf("big.ini")).Read();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), limit);
  EXPECT_EQ(read->back(), 'y');

  big.resize(limit);
  Put(PathOf("exact.ini"), big);
  EXPECT_EQ(FileSettingsStore(PathOf("exact.ini")).Read()->size(), limit);
}

TEST_F(FileSettingsStoreTest, ReadsTheFallbackUntilTheFileItselfExists) {
  const QString installed = PathOf("program/set.ini");
  ASSERT_TRUE(QDir().mkpath(PathOf("program")));
  ASSERT_TRUE(QDir().mkpath(PathOf("user")));
  Put(installed, "installed");
  FileSettingsStore store(SettingsLocation{PathOf("user/set.ini"), installed});

  EXPECT_EQ(store.Read(), "installed");
  ASSERT_TRUE(store.Write("own"));
  EXPECT_EQ(store.Read(), "own");
  EXPECT_EQ(Get(installed), "installed");  // the fallback is never written

  // No fallback and no file: nothing.
  EXPECT_EQ(FileSettingsStore(SettingsLocation{PathOf("user/none.ini"), PathOf("none.ini")}).Read(),
            std::nullopt);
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
