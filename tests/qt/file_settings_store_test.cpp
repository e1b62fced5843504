#include "qt/file_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "settings_read_status.h"
#include "settings_test_files.h"
#include "storage/atomic_save.h"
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
  const std::string texts[] = {"2670\r\n2790,1320\r\n", std::string("a\nb\0c\xff\r\n", 8), ""};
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

  // Makes the folder `name` with "set.ini" in it holding "old settings", both owned by the user
  // the helper runs as; gives the file's path.
  QString OwnFileInFolder(const QString& name) const {
    EXPECT_TRUE(QDir().mkpath(PathOf(name)));
    QString path = PathOf(name) + "/set.ini";
    Put(path, "old settings");
    if (Privileged()) {
      EXPECT_TRUE(GiveAway(PathOf(name)));
      EXPECT_TRUE(GiveAway(path));
    }
    return path;
  }

  // Makes `path` a file with `bytes` that its owner, the user the helper runs as, may write but
  // not read.
  void PutUnreadable(const QString& path, const std::string& bytes) const {
    Put(path, bytes);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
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
  EXPECT_EQ(info.st_mode & 07777, 0200u);  // kept as it was
  // Without root the test runs as the helper's user, and reads the file only once allowed to.
  ASSERT_EQ(::chmod(kept.c_str(), 0400), 0);
  EXPECT_EQ(Get(QString::fromStdString(kept)), "old settings");
  EXPECT_EQ(QDir(PathOf("own")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"set.ini", QFileInfo(QString::fromStdString(kept)).fileName()}));
}

TEST_F(UnprivilegedProbeTest, AReadOnlyFolderKeepsTheOldFile) {
  // The helper's user owns the folder and the file, but may not write into the folder.
  const QString path = OwnFileInFolder("locked");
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

TEST_F(UnprivilegedProbeTest, OnlyAFileItsUserMayWriteIsReplaced) {
  struct Case {
    const char* name;
    const char* reason;
    bool needsRoot;  // to make a file of another user's in the helper's folder
  };
  const Case cases[] = {
      // Replacing it would make it the saver's.
      {"theirs", "it is a file owned by another user", true},
      {"read-only", "it is read-only", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !Privileged()) {
      std::cout << "not run here (needs root to make it): " << c.name << '\n';
      continue;
    }
    // The helper's user owns the folder; the file is root's, or its own and read-only.
    ASSERT_TRUE(QDir().mkpath(PathOf(c.name)));
    const QString path = PathOf(c.name) + "/set.ini";
    Put(path, "old settings");
    if (Privileged()) {
      ASSERT_TRUE(GiveAway(PathOf(c.name)));
      if (!c.needsRoot) {
        ASSERT_TRUE(GiveAway(path));
      }
    }
    if (!c.needsRoot) {
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    }
    const auto before = FolderListing(PathOf(c.name));

    const std::optional<std::vector<std::string>> lines = Run({path, "--save", "new settings"});
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{
                          "read", "", "not written",
                          "cannot write " + path.toStdString() + ": " + c.reason, ""}));
    EXPECT_EQ(FolderListing(PathOf(c.name)), before);
  }
}

TEST_F(UnprivilegedProbeTest, AFolderThatMayBeWrittenButNotReadIsSavedInto) {
  const QString path = OwnFileInFolder("blind");
  // Such a folder cannot be opened to sync it, as one on a file system that cannot sync.
  ASSERT_EQ(::chmod(QFile::encodeName(PathOf("blind")).constData(), 0300), 0);
  const std::optional<std::vector<std::string>> lines = Run({path, "--save", "new settings"});
  ASSERT_EQ(::chmod(QFile::encodeName(PathOf("blind")).constData(), 0755), 0);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"read", "", "written", "", ""}));
  EXPECT_EQ(Get(path), "new settings");
  EXPECT_EQ(QDir(PathOf("blind")).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
}

TEST_F(UnprivilegedProbeTest, AnUnreadableFileThatCannotBeKeptAsideIsNotReplaced) {
  // The helper's user owns the file but may not make or rename anything in the folder, so not
  // even the save's lock can be had.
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
  EXPECT_EQ(
      *lines,
      (std::vector<std::string>{
          "unreadable", "cannot read " + path.toStdString() + ": Permission denied", "not written",
          "cannot write " + path.toStdString() + ": the lock file " + path.toStdString() +
              ".kalvoro-lock cannot be opened: Permission denied",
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

#if defined(Q_OS_UNIX)
SettingsMerge Adding(const std::string& change) {
  return [change](const std::string& theirs) { return theirs + change; };
}

TEST_F(FileSettingsStoreTest, TwoStoresOnOneFileMergeEachOthersSaves) {
  const QString path = PathOf("set.ini");
  Put(path, "0");
  FileSettingsStore first(path);
  FileSettingsStore second(path);
  ASSERT_EQ(first.Read(), SettingsReadResult::Bytes("0"));
  ASSERT_EQ(second.Read(), SettingsReadResult::Bytes("0"));
  EXPECT_FALSE(first.WriteMerging("0a", Adding("a")).merged);
  // A file of the same size, written by a save: another file.
  const SettingsWriteResult merged = second.WriteMerging("0b", Adding("b"));
  EXPECT_TRUE(merged.merged) << merged.reason;
  EXPECT_EQ(Get(path), "0ab");
  EXPECT_TRUE(first.WriteMerging("0ac", Adding("c")).merged);
  EXPECT_EQ(Get(path), "0abc");

  // Written in place, to the same size, and changed a nanosecond later than the save it
  // replaced: only the time tells, to the nanosecond.
  struct stat saved {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &saved), 0);
  Put(path, "wxyz");
  timespec times[2] = {saved.st_atim, saved.st_mtim};
  if (++times[1].tv_nsec == 1000000000) {
    times[1].tv_nsec = 0;
    ++times[1].tv_sec;
  }
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  EXPECT_TRUE(first.WriteMerging("own", Adding("d")).merged);
  EXPECT_EQ(Get(path), "wxyzd");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
}

// Another program that takes flock on the save's lock file and sleeps, as one that hangs in its
// save would; it ends when told to, or after a minute, so that a save that waits for it for ever
// still comes back, and then saves.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    int stop[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(stop) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      // Only calls a child of a threaded program may make. Its own copy of the stop pipe's
      // end would keep the pipe from ever closing.
      ::close(ready[0]);
      ::close(stop[1]);
      const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      ::alarm(60);
      char byte = 0;
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      while (::read(stop[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(stop[0]);
    stop_ = stop[1];
    char byte = 0;
    holding_ = child_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { End(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool Holding() const { return holding_; }
  void End() {
    if (stop_ >= 0) ::close(stop_);
    stop_ = -1;
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

 private:
  pid_t child_ = -1;
  int stop_ = -1;
  bool holding_ = false;
};

TEST_F(FileSettingsStoreTest, ASaveGivesUpOnALockAnotherProgramHoldsAndSavesOnceItIsLetGo) {
  const QString path = PathOf("set.ini");
  const std::string lock = QFile::encodeName(path).toStdString() + ".kalvoro-lock";
  Put(path, "old");
  FileSettingsStore store(path);
  ASSERT_EQ(store.Read(), SettingsReadResult::Bytes("old"));

  LockHolder holder(lock);
  ASSERT_TRUE(holder.Holding());
  const SettingsWriteResult refused = store.Write("new");
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.reason, "cannot write " + QFile::encodeName(path).toStdString() +
                                ": another program holds the lock file " + lock);
  EXPECT_EQ(Get(path), "old");
  // The holder's lock file is left to it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"set.ini", "set.ini.kalvoro-lock"}));

  holder.End();
  const SettingsWriteResult written = store.Write("new");
  EXPECT_TRUE(written.written) << written.reason;
  EXPECT_EQ(Get(path), "new");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
}

TEST_F(FileSettingsStoreTest, TheLongestNameTheFolderTakesIsSavedKeptAsideAndCleanedUp) {
  const long maxName = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
  ASSERT_GT(maxName, 20);
  // Ends in a character of two bytes, which a shortened name must not cut in half.
  const QString name = QString(static_cast<int>(maxName) - 2, QLatin1Char('n')) + QChar(0xE9);
  ASSERT_EQ(QFile::encodeName(name).size(), maxName);
  const QString path = PathOf(name);
  FileSettingsStore store(path);
  EXPECT_EQ(store.Read(), SettingsReadResult::NoFile());
  const SettingsWriteResult first = store.Write("first");
  ASSERT_TRUE(first.written) << first.reason;
  EXPECT_EQ(store.Read(), SettingsReadResult::Bytes("first"));

  store.KeepAsideBeforeNextWrite();
  const SettingsWriteResult second = store.Write("second");
  ASSERT_TRUE(second.written) << second.reason;
  EXPECT_EQ(Get(QString::fromLocal8Bit(second.keptAsideAs.c_str())), "first");
  EXPECT_EQ(Get(path), "second");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

  // A killed save's temporary of this file goes at the next start.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string temporary = SaveTemporaryName(QFile::encodeName(path).toStdString(), child, 3,
                                                  static_cast<std::size_t>(maxName));
  Put(QString::fromLocal8Bit(temporary.c_str()), "part of a save");
  EXPECT_EQ(FileSettingsStore(path).Read(), SettingsReadResult::Bytes("second"));
  EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(temporary.c_str())));
}

TEST_F(FileSettingsStoreTest, RootsSaveKeepsTheFilesOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::optional<UnprivilegedAccount> account = FindUnprivilegedAccount();
  if (!account) GTEST_SKIP() << "no account " << kUnprivilegedAccountName;
  const QString path = PathOf("set.ini");
  Put(path, "the user's");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  ASSERT_TRUE(GiveAway(path));
  FileSettingsStore store(path);
  ASSERT_EQ(store.Read(), SettingsReadResult::Bytes("the user's"));
  const SettingsWriteResult written = store.Write("root's");
  ASSERT_TRUE(written.written) << written.reason;
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_EQ(info.st_uid, account->uid);
  EXPECT_EQ(info.st_gid, account->gid);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Get(path), "root's");
}
#endif

#if defined(Q_OS_LINUX)
// The probe helper run beside the test, its output read line by line as it comes.
class RunningProbe {
 public:
  explicit RunningProbe(const QStringList& arguments) {
    process_.start(QStringLiteral(KALVORO_SETTINGS_PROBE), arguments);
  }
  ~RunningProbe() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  RunningProbe(const RunningProbe&) = delete;
  RunningProbe& operator=(const RunningProbe&) = delete;

  // The next line it prints; nothing when it ends first or takes a minute.
  std::optional<std::string> NextLine() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(60000)) return std::nullopt;
    }
    return process_.readLine().chopped(1).toStdString();
  }
  std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      lines.push_back(NextLine().value_or("(no line)"));
    return lines;
  }
  void Go() { process_.write("\n"); }
  // Waits a moment for it to end, and tells whether it has.
  bool Finished() {
    process_.waitForFinished(5);
    return process_.state() == QProcess::NotRunning;
  }
  qint64 Id() const { return process_.processId(); }

 private:
  QProcess process_;
};

// Whether the process has the file open, as its list of open files shows: a saver has the lock
// file open only while it takes the lock.
bool HasOpen(qint64 process, const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  const QDir open(QStringLiteral("/proc/%1/fd").arg(process));
  const QStringList handles =
      open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  return std::any_of(handles.begin(), handles.end(), [&](const QString& handle) {
    return !canonical.isEmpty() && QFile::symLinkTarget(open.filePath(handle)) == canonical;
  });
}

TEST_F(FileSettingsStoreTest, AProgramThatSavesWaitsForAnotherThatIsSaving) {
  if (!QFileInfo::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to see a waiter in";
  const QString path = PathOf("set.ini");
  Put(path, "0");
  // The first reads, then waits while another program saves.
  RunningProbe first({path, "--wait", "--merge-and-wait", "a"});
  EXPECT_EQ(first.Lines(3), (std::vector<std::string>{"read", "", "waiting"}));
  const ProbeRun other = RunProbe(QStringLiteral(KALVORO_SETTINGS_PROBE), {path, "--save", "b"});
  ASSERT_TRUE(other.ranToEnd) << other.errors;
  // Its save finds the other's file and merges it, then waits holding the lock.
  first.Go();
  EXPECT_EQ(first.Lines(2), (std::vector<std::string>{"merging", "b"}));

  // A third reads the other's file and saves: it must wait for the first's rename, and then find
  // the first's file, which it merges.
  RunningProbe third({path, "--merge", "c"});
  EXPECT_EQ(third.Lines(2), (std::vector<std::string>{"read", ""}));
  while (!HasOpen(third.Id(), path + ".kalvoro-lock")) {
    ASSERT_FALSE(third.Finished()) << "the third saved while the first held the lock";
  }
  first.Go();
  EXPECT_EQ(first.Lines(3), (std::vector<std::string>{"written", "", ""}));
  EXPECT_EQ(third.Lines(5), (std::vector<std::string>{"merging", "ba", "written", "", ""}));
  EXPECT_EQ(Get(path), "bac");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"set.ini"});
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
