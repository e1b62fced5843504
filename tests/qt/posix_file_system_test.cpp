// The POSIX calls under the settings file's policy, on real files where a fake cannot show them.
#include "posix/posix_file_system.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "settings_test_files.h"
#include "storage/atomic_save.h"
#include "support/unprivileged_account.h"

namespace kalvoro {
namespace {

std::string FileName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

TEST(PosixFileSystemTest, MovingAsideNeverReplacesAnything) {
  QTemporaryDir dir;
  PosixFileSystem files;
  const QString from = dir.filePath("set.ini");
  const QString to = dir.filePath("set.ini.unreadable-20240611-101500");
  Put(from, "unreadable");
  Put(to, "kept first");
  Put(to + "-1", "kept second");

  const MovedAside moved = MoveAsideWithoutReplacing(files, FileName(from), FileName(to));
  EXPECT_EQ(moved.name, FileName(to + "-2"));
  EXPECT_EQ(moved.error, "");
  EXPECT_EQ(Get(to + "-2"), "unreadable");
  EXPECT_EQ(Get(to), "kept first");
  EXPECT_EQ(Get(to + "-1"), "kept second");
  EXPECT_FALSE(QFileInfo::exists(from));

  const MovedAside nothing = MoveAsideWithoutReplacing(files, FileName(from), FileName(to));
  EXPECT_EQ(nothing.name, "");
  EXPECT_EQ(nothing.error, "No such file or directory");
}

TEST(PosixFileSystemTest, AProcessIsRunningForAnotherUserGoneOrRunning) {
  PosixFileSystem files;
  EXPECT_EQ(files.StateOf(files.CurrentProcess()), ProcessState::Running);
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  EXPECT_EQ(files.StateOf(ended), ProcessState::Gone);

  // Another user's process answers kill() with EPERM. Without root, the first process is
  // another user's where /proc says so; under root, a child that has become the unprivileged
  // account asks about this process.
  if (::geteuid() != 0) {
    struct stat first {};
    if (::stat("/proc/1", &first) != 0 || first.st_uid == ::geteuid()) {
      GTEST_SKIP() << "no process of another user is known here";
    }
    EXPECT_EQ(files.StateOf(1), ProcessState::RunningForAnotherUser);
    return;
  }
  const std::optional<UnprivilegedAccount> account = FindUnprivilegedAccount();
  if (!account)
    GTEST_SKIP() << "root asks as " << kUnprivilegedAccountName << ", and there is none";
  const pid_t parent = ::getpid();
  const pid_t asker = ::fork();
  ASSERT_GE(asker, 0);
  if (asker == 0) {
    if (::setgid(account->gid) != 0 || ::setuid(account->uid) != 0) ::_exit(2);
    ::_exit(files.StateOf(parent) == ProcessState::RunningForAnotherUser ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(asker, &status, 0), asker);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PosixFileSystemTest, ALockExcludesEveryOtherOpenOfTheFileUntilLetGo) {
  QTemporaryDir dir;
  PosixFileSystem files;
  const std::string path = FileName(dir.filePath("set.ini.kalvoro-lock"));
  const FileResult<FileHandle> lock = files.OpenLockFile(path);
  ASSERT_TRUE(lock) << lock.Error().message;
  const FileResult<FileFacts> made = files.FactsOf(*lock);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->kind, FileKind::Regular);
  ASSERT_EQ(files.TryLock(*lock), std::nullopt);

  // Another open of the same file, as another program's, cannot have it meanwhile, and a try
  // of its own is told so at once.
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  const FileResult<FileHandle> second = files.OpenLockFile(path);
  ASSERT_TRUE(second) << second.Error().message;
  const FileFailure busy = files.TryLock(*second);
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->kind, FileError::Kind::Busy) << busy->message;
  ASSERT_EQ(files.Unlock(*lock), std::nullopt);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  EXPECT_EQ(files.TryLock(*second), std::nullopt);
  EXPECT_EQ(files.Close(*second), std::nullopt);
  EXPECT_EQ(files.Close(*lock), std::nullopt);

  // A link at the name is not followed, and nothing is made where it leads.
  const QString link = dir.filePath("link.lock");
  ASSERT_EQ(::symlink("made.lock", FileName(link).c_str()), 0);
  const FileResult<FileHandle> refused = files.OpenLockFile(FileName(link));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error().kind, FileError::Kind::Link);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("made.lock")));
}

// The clock a wait for the lock is measured by, in its units: a sleep that came back at once,
// or a clock a thousand times slow, would have a save give up on a lock far too soon.
TEST(PosixFileSystemTest, ASleepLastsAtLeastItsLengthOnTheSteadyClock) {
  PosixFileSystem files;
  const std::chrono::nanoseconds before = files.SteadyClock();
  files.Sleep(std::chrono::milliseconds(20));
  EXPECT_GE(files.SteadyClock() - before, std::chrono::milliseconds(20));
}

TEST(PosixFileSystemTest, AFilesIdentityIsTheSameByNameAndOpenAndNewForANewFile) {
  QTemporaryDir dir;
  PosixFileSystem files;
  const QString path = dir.filePath("set.ini");
  Put(path, "first");
  const FileResult<FileFacts> byName = files.LookUp(FileName(path));
  const FileResult<FileHandle> opened = files.OpenToRead(FileName(path));
  ASSERT_TRUE(byName && opened);
  const FileResult<FileFacts> open = files.FactsOf(*opened);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->Identity(), byName->Identity());
  EXPECT_EQ(byName->size, 5u);
  (void)files.Close(*opened);

  struct stat info {};
  ASSERT_EQ(::stat(FileName(path).c_str(), &info), 0);
  EXPECT_EQ(byName->owner, info.st_uid);
  EXPECT_EQ(byName->group, info.st_gid);
#if defined(__linux__)
  EXPECT_EQ(byName->modifiedNs,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
#endif
  // Replaced by a rename, as a save replaces it: another file, whatever its size and time.
  Put(dir.filePath("new"), "other");
  ASSERT_EQ(files.Rename(FileName(dir.filePath("new")), FileName(path)), std::nullopt);
  const FileResult<FileFacts> replaced = files.LookUp(FileName(path));
  ASSERT_TRUE(replaced);
  EXPECT_NE(replaced->inode, byName->inode);
  EXPECT_NE(replaced->Identity(), byName->Identity());
  EXPECT_GE(files.MaxNameLength(FileName(dir.path())), 14u);
}

}  // namespace
}  // namespace kalvoro
