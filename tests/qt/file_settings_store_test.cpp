#include "qt/file_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#endif

#include "settings_read_status.h"
#include "settings_test_files.h"
#include "support/unprivileged_account.h"

namespace kalvoro {

void PrintTo(const SettingsReadResult& read, std::ostream* out) {
  *out << SettingsReadStatusName(read.status) << " (" << read.bytes.size() << " bytes) "
       << read.reason;
}

namespace {

class FileSettingsStoreTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

TEST_F(FileSettingsStoreTest, WritesAndReadsTheBytesAsTheyAre) {
  FileSettingsStore store(PathOf("set.ini"));
  EXPECT_EQ(store.Read(), SettingsReadResult::NoFile());  // a first run

  // CR LF, a lone LF, a NUL and bytes beyond ASCII pass untouched.
  const std::string texts[] = {"2670\r\n2790,1320\r\n", std::string("a\nb\0c\xff\r\n", 9), ""};
  for (const std::string& text : texts) {
    // What reads, however malformed, is replaced without a copy kept aside.
    const SettingsWriteResult written = store.Write(text);
    ASSERT_TRUE(written.written);
    EXPECT_EQ(written.keptAsideAs, "");
    EXPECT_EQ(store.Read(), SettingsReadResult::Bytes(text));
    EXPECT_EQ(Get(store.Location().path), text);
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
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

#if defined(Q_OS_UNIX)
bool MakeFile(const QString& path, const char* bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == qint64(std::strlen(bytes));
}
bool MakeLink(const QString& target, const QString& path) {
  return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}
// Gives the file, or the link itself, to another user: only root may.
bool GiveAway(const QString& path) {
  static const std::optional<UnprivilegedAccount> account = FindUnprivilegedAccount();
  return account && ::lchown(QFile::encodeName(path).constData(), account->uid, account->gid) == 0;
}
// A stand-in for /dev/null: only root may make devices.
bool MakeDevice(const QString& path) {
  return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}
bool MakeFifo(const QString& path) {
  return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
bool MakeSocket(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound =
      fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}
#endif

TEST_F(FileSettingsStoreTest, WhatIsNotTheUsersOwnRegularFileIsNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    // Makes "set.ini" in the folder; false where this user may not make such a thing.
    std::function<bool(const QDir&)> make;
    const char* what;
  };
  const auto at = [](const QDir& folder, const char* name) { return folder.filePath(name); };
  const std::vector<Case> cases = {
    {"a folder", [](const QDir& d) { return d.mkdir("set.ini"); }, "a folder"},
#if defined(Q_OS_UNIX)
    // Opening a FIFO would wait for a writer that never comes.
    {"a FIFO", [&](const QDir& d) { return MakeFifo(at(d, "set.ini")); }, "a FIFO"},
    {"a link to a FIFO",
     [&](const QDir& d) { return MakeFifo(at(d, "fifo")) && MakeLink("fifo", at(d, "set.ini")); },
     "a link to a FIFO"},
    {"a device", [&](const QDir& d) { return MakeDevice(at(d, "set.ini")); }, "a device"},
    {"a link to a device",
     [&](const QDir& d) {
       return MakeDevice(at(d, "null")) && MakeLink(at(d, "null"), at(d, "set.ini"));
     },
     "a link to a device"},
    {"a socket", [&](const QDir& d) { return MakeSocket(at(d, "set.ini")); }, "a socket"},
    {"a link to a folder",
     [&](const QDir& d) { return d.mkdir("folder") && MakeLink("folder", at(d, "set.ini")); },
     "a link to a folder"},
    // Saving through a link to nothing would make a file wherever it points.
    {"a link to nothing", [&](const QDir& d) { return MakeLink("gone.ini", at(d, "set.ini")); },
     "a link to nothing"},
    {"a link into a missing folder",
     [&](const QDir& d) { return MakeLink("gone/set.ini", at(d, "set.ini")); },
     "a link to nothing"},
    {"a link in a loop", [&](const QDir& d) { return MakeLink("set.ini", at(d, "set.ini")); },
     "a chain of too many links"},
    {"another user's link",
     [&](const QDir& d) {
       return MakeFile(at(d, "real.ini"), "real") && MakeLink("real.ini", at(d, "set.ini")) &&
              GiveAway(at(d, "set.ini"));
     },
     "a link owned by another user"},
    {"a link to another user's file",
     [&](const QDir& d) {
       return MakeFile(at(d, "real.ini"), "real") && GiveAway(at(d, "real.ini")) &&
              MakeLink("real.ini", at(d, "set.ini"));
     },
     "a link to a file owned by another user"},
    {"a link to another user's link",
     [&](const QDir& d) {
       return MakeFile(at(d, "real.ini"), "real") && MakeLink("real.ini", at(d, "theirs")) &&
              GiveAway(at(d, "theirs")) && MakeLink("theirs", at(d, "set.ini"));
     },
     "a link to a link owned by another user"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(dir.path()).mkdir(c.name));
    const QDir folder(PathOf(c.name));
    if (!c.make(folder)) {
      // Devices and other users' files: only root may make them.
      std::cout << "not run here (needs root to make it): " << c.name << '\n';
      continue;
    }
    const QString path = folder.filePath("set.ini");
#if defined(Q_OS_UNIX)
    const auto before = FolderListing(folder.path());
#endif
    FileSettingsStore store(path);
    EXPECT_EQ(store.Read(), SettingsReadResult::Refused(path.toStdString() + " is " + c.what));
    // A save fails as into an unwritable file, and nothing is replaced, made or followed.
    const SettingsWriteResult written = store.Write("new");
    EXPECT_FALSE(written.written);
    EXPECT_EQ(written.reason, "cannot write " + path.toStdString() + ": it is " + c.what);
#if defined(Q_OS_UNIX)
    EXPECT_EQ(FolderListing(folder.path()), before);
#endif
  }
}

#if defined(Q_OS_UNIX)
TEST_F(FileSettingsStoreTest, TheUsersOwnLinkIsFollowedAndStaysALink) {
  struct Case {
    const char* name;
    const char* link;    // the text of set.ini, a link
    const char* target;  // the file it leads to, in the case's folder
  };
  const Case cases[] = {
      {"beside", "real.ini", "real.ini"},
      {"down a folder", "sub/real.ini", "sub/real.ini"},
      {"through a second link", "second", "real.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir().mkpath(PathOf(c.name) + "/sub"));
    const QDir folder(PathOf(c.name));
    const QString target = folder.filePath(c.target);
    Put(target, "old");
    // A mode of the user's choosing, which the save keeps.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    if (std::string(c.link) == "second") {
      ASSERT_TRUE(MakeLink(c.target, folder.filePath("second")));
    }
    ASSERT_TRUE(MakeLink(c.link, folder.filePath("set.ini")));
    const auto before = FolderListing(folder.path());

    FileSettingsStore store(folder.filePath("set.ini"));
    EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("old"));
    const SettingsWriteResult written = store.Write("new");
    EXPECT_TRUE(written.written) << written.reason;
    EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("new"));

    EXPECT_EQ(QFileInfo(folder.filePath("set.ini")).isSymLink(), true);
    EXPECT_EQ(Get(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Only the target changed; no temporary file is left anywhere.
    auto after = FolderListing(folder.path());
    auto unchanged = before;
    after.erase(c.target);
    unchanged.erase(c.target);
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(QDir(folder.filePath("sub")).entryList(QDir::Files | QDir::Hidden),
              std::string(c.target) == "sub/real.ini" ? QStringList{"real.ini"} : QStringList());
  }
}
#endif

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
// Runs the probe helper as a user without root's way past permissions: this user, or under root
// the unprivileged account; nothing when it could not be run so. The helper is copied into the
// test's folder, which everyone may pass through, and reads and saves the path it is given.
class UnprivilegedProbeTest : public FileSettingsStoreTest {
 protected:
  static constexpr QFileDevice::Permissions kOpen =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
      QFileDevice::ReadOther | QFileDevice::ExeOther;

  void SetUp() override {
    if (Privileged() && !account) {
      GTEST_SKIP() << "root runs the helper as " << kUnprivilegedAccountName
                   << ", and there is no such account";
    }
    ASSERT_TRUE(QFile::setPermissions(dir.path(), kOpen));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KALVORO_SETTINGS_PROBE), PathOf("settings_probe")));
    ASSERT_TRUE(QFile::setPermissions(PathOf("settings_probe"), kOpen));
    Put(PathOf("readable.ini"), "x");
    ASSERT_TRUE(QFile::setPermissions(PathOf("readable.ini"), kOpen));
    if (Run({PathOf("readable.ini")}) != std::vector<std::string>{"read", ""}) {
      GTEST_SKIP() << "cannot run a program without privileges here";
    }
  }

  static bool Privileged() { return ::geteuid() == 0; }

  std::optional<std::vector<std::string>> Run(const QStringList& arguments) const {
    const QString helper = PathOf("settings_probe");
    const ProbeRun run = Privileged()
                             ? RunProbe(QStringLiteral("setpriv"),
                                        QStringList{"--reuid=" + QString::number(account->uid),
                                                    "--regid=" + QString::number(account->gid),
                                                    QStringLiteral("--clear-groups"), helper} +
                                            arguments)
                             : RunProbe(helper, arguments);
    if (!run.ranToEnd) return std::nullopt;
    return run.lines;
  }

  const std::optional<UnprivilegedAccount> account = FindUnprivilegedAccount();

  // Makes `path` a file with `bytes` that its owner, the user the helper runs as, may not read.
  void PutUnreadable(const QString& path, const std::string& bytes) const {
    Put(path, bytes);
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    if (Privileged()) {
      ASSERT_TRUE(GiveAway(path));
    }
  }
};

TEST_F(UnprivilegedProbeTest, AFileThatCannotBeOpenedIsUnreadable) {
  Put(PathOf("locked.ini"), "x");
  ASSERT_TRUE(QFile::setPermissions(PathOf("locked.ini"), {}));
  // A folder that may not be searched hides even whether the file is there. Not even its owner
  // may search it, so the helper may not, whoever it runs as.
  ASSERT_TRUE(QDir().mkpath(PathOf("private")));
  Put(PathOf("private/set.ini"), "x");
  ASSERT_TRUE(
      QFile::setPermissions(PathOf("private"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  for (const QString& path : {PathOf("locked.ini"), PathOf("private/set.ini")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(Run({path}),
              (std::vector<std::string>{
                  "unreadable", "cannot read " + path.toStdString() + ": Permission denied"}));
  }
  // Else the folder could not be emptied.
  ASSERT_TRUE(QFile::setPermissions(PathOf("private"), kOpen));
}

TEST_F(UnprivilegedProbeTest, AFileThatCannotBeReadIsKeptAsideByTheFirstSave) {
  // The helper's user owns the folder and the file, but may not read the file.
  ASSERT_TRUE(QDir().mkpath(PathOf("own")));
  if (Privileged()) {
    ASSERT_TRUE(GiveAway(PathOf("own")));
  }
  const QString path = PathOf("own/set.ini");
  PutUnreadable(path, "old settings");

  const std::optional<std::vector<std::string>> lines =
      Run({path, "--save", "first", "--save", "second"});
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 8u);
  EXPECT_EQ((*lines)[0], "unreadable");
  EXPECT_EQ((*lines)[2] + (*lines)[3], "written");
  const std::string kept = (*lines)[4];
  const QRegularExpression keptName("^" + QRegularExpression::escape(path) +
                                    R"(\.unreadable-\d{8}-\d{6}$)");
  EXPECT_TRUE(keptName.match(QString::fromStdString(kept)).hasMatch()) << kept;
  // Only the first save keeps the old file; the second replaces what the first wrote.
  EXPECT_EQ((*lines)[5] + (*lines)[6] + (*lines)[7], "written");

  EXPECT_EQ(Get(path), "second");
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0u);  // kept as it was
  // Without root the test runs as the helper's user, and reads the file only once allowed to.
  ASSERT_EQ(::chmod(kept.c_str(), 0400), 0);
  EXPECT_EQ(Get(QString::fromStdString(kept)), "old settings");
  EXPECT_EQ(QDir(PathOf("own")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"set.ini", QFileInfo(QString::fromStdString(kept)).fileName()}));
}

TEST_F(UnprivilegedProbeTest, AReadOnlyFolderKeepsTheOldFile) {
  // The helper's user owns the folder and the file, but may not write into the folder.
  ASSERT_TRUE(QDir().mkpath(PathOf("locked")));
  const QString path = PathOf("locked/set.ini");
  Put(path, "old settings");
  if (Privileged()) {
    ASSERT_TRUE(GiveAway(PathOf("locked")));
    ASSERT_TRUE(GiveAway(path));
  }
  ASSERT_TRUE(QFile::setPermissions(
      PathOf("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther));
  const auto before = FolderListing(PathOf("locked"));

  const std::optional<std::vector<std::string>> lines = Run({path, "--save", "new settings"});
  ASSERT_TRUE(QFile::setPermissions(PathOf("locked"), kOpen));
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 5u);
  EXPECT_EQ((*lines)[0], "read");
  EXPECT_EQ((*lines)[2], "not written");
  EXPECT_EQ((*lines)[3].rfind("cannot write " + path.toStdString() + ": ", 0), 0u) << (*lines)[3];
  EXPECT_EQ(FolderListing(PathOf("locked")), before);
}

TEST_F(UnprivilegedProbeTest, AnUnreadableFileThatCannotBeKeptAsideIsNotReplaced) {
  // The helper's user owns the file but may not rename anything in the folder.
  ASSERT_TRUE(QDir().mkpath(PathOf("shared")));
  const QString path = PathOf("shared/set.ini");
  PutUnreadable(path, "old settings");
  if (!Privileged()) {
    ASSERT_TRUE(
        QFile::setPermissions(PathOf("shared"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  const auto before = FolderListing(PathOf("shared"));

  const std::optional<std::vector<std::string>> lines = Run({path, "--save", "new"});
  if (!Privileged()) {
    ASSERT_TRUE(QFile::setPermissions(PathOf("shared"), kOpen));
  }
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{
                        "unreadable", "cannot read " + path.toStdString() + ": Permission denied",
                        "not written",
                        "cannot write " + path.toStdString() +
                            ": the file that could not be read cannot be kept aside: Permission "
                            "denied",
                        ""}));
  EXPECT_EQ(FolderListing(PathOf("shared")), before);
}

TEST_F(FileSettingsStoreTest, AStartRemovesOnlyTheTemporariesOfSavesThatDied) {
  // A process that has ended and been reaped: its id names no process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const QString dead = QString::number(child);
  const QString alive = QString::number(::getpid());

  ASSERT_TRUE(QDir().mkpath(PathOf("elsewhere")));
  Put(PathOf("set.ini"), "settings");
  Put(PathOf("elsewhere/real.ini"), "settings");
  ASSERT_TRUE(MakeLink("elsewhere/real.ini", PathOf("linked.ini")));
  const QStringList stale = {
      "set.ini.kalvoro-save-" + dead + "-0", "set.ini.kalvoro-save-" + dead + "-17",
      "elsewhere/real.ini.kalvoro-save-" + dead + "-0",  // beside the file a link leads to
  };
  const QStringList others = {
      "set.ini.kalvoro-save-" + alive + "-0",  // a save in progress
      "set.ini.unreadable-20240611-101500",
      "set.ini.kalvoro-save-" + dead + "-0-1",
      "set.ini.kalvoro-save-0" + dead + "-0",
      "set.ini.kalvoro-save-" + dead,
      "set.ini.kalvoro-save-+" + dead + "-0",
      "other.ini.kalvoro-save-" + dead + "-0",
      "set.ini." + dead + "-0",
      "notes.txt",
      "linked.ini.kalvoro-save-" + dead + "-0",  // temporaries go beside the target, not the link
  };
  for (const QString& name : stale + others)
    Put(PathOf(name), "x");
  ASSERT_TRUE(QDir(dir.path()).mkdir("set.ini.kalvoro-save-" + dead + "-1"));
  ASSERT_TRUE(MakeLink("notes.txt", PathOf("set.ini.kalvoro-save-" + dead + "-2")));

  EXPECT_EQ(FileSettingsStore(PathOf("set.ini")).Read(), SettingsReadResult::Bytes("settings"));
  EXPECT_EQ(FileSettingsStore(PathOf("linked.ini")).Read(), SettingsReadResult::Bytes("settings"));
  for (const QString& name : stale)
    EXPECT_FALSE(QFileInfo::exists(PathOf(name))) << name.toStdString();
  for (const QString& name : others)
    EXPECT_EQ(Get(PathOf(name)), "x") << name.toStdString();
  EXPECT_TRUE(QFileInfo(PathOf("set.ini.kalvoro-save-" + dead + "-1")).isDir());
  EXPECT_TRUE(QFileInfo(PathOf("set.ini.kalvoro-save-" + dead + "-2")).isSymLink());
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

}  // namespace
}  // namespace kalvoro
