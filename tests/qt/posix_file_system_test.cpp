// The POSIX calls under the settings file's policy, on real files where a fake cannot show them.
#include "posix/posix_file_system.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
}  // namespace kalvoro
