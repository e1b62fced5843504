#include "qt/atomic_save.h"

#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill() is POSIX, not in <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#else
#include <QSaveFile>
#endif

namespace kalvoro {

QString SaveTemporaryName(const QString& path, qint64 pid, quint64 number) {
  return QStringLiteral("%1.kalvoro-save-%2-%3").arg(path).arg(pid).arg(number);
}

#if defined(Q_OS_UNIX)
namespace {

QString ErrorText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    if (wrote == 0) {
      errno = EIO;  // a regular file takes at least a byte or says why not
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

int SyncData(int fd) {
#if defined(Q_OS_LINUX)
  return ::fdatasync(fd);
#else
  return ::fsync(fd);
#endif
}

// Makes a rename in the folder of `path` last through a crash.
bool SyncFolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder, and say so with EINVAL; they have nothing to sync.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

int RenameWithoutReplacing(const char* from, const char* to) {
#if defined(Q_OS_LINUX)
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // Where the rename cannot refuse to replace: a second name, which is refused when it is
  // taken, and then the first one goes.
  if (::link(from, to) != 0) return -1;
  return ::unlink(from);
}

std::atomic<quint64> nextSaveNumber{0};

}  // namespace

std::optional<QString> ReplaceFileAtomically(const QString& path, const std::string& bytes) {
  const QByteArray target = QFile::encodeName(path);
  struct stat old {};
  const bool replacing = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    temporary = QFile::encodeName(SaveTemporaryName(path, ::getpid(), nextSaveNumber++));
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // A name left by an earlier process that had this one's id is skipped.
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) return ErrorText(errno);

  // Until the rename, a failure throws the temporary file away and the old file stays whole.
  const auto cancel = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.constData());
    return ErrorText(error);
  };
  if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) return cancel(errno);
  if (!WriteAll(fd, bytes)) return cancel(errno);
  if (SyncData(fd) != 0) return cancel(errno);
  // A failed close may have lost data that no sync has seen yet, as on some network file systems.
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return cancel(errno);
  if (::rename(temporary.constData(), target.constData()) != 0) return cancel(errno);
  if (!SyncFolderOf(target)) {
    return QStringLiteral("the new file is in place but its folder could not be synced: ") +
           ErrorText(errno);
  }
  return std::nullopt;
}

void RemoveStaleSaveTemporaries(const QString& path) {
  const QFileInfo file(path);
  const QByteArray folder = QFile::encodeName(file.path());
  const QByteArray prefix = QFile::encodeName(file.fileName() + QStringLiteral(".kalvoro-save-"));
  // The folder is read once at every start: only names a save makes are looked at any further, so
  // the other files cost no more than their place in the listing.
  DIR* listing = ::opendir(folder.constData());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const QByteArray name(entry->d_name);
    if (!name.startsWith(prefix)) continue;
    // Exactly what SaveTemporaryName makes: digits without a sign or leading zeros.
    static const QRegularExpression numbers(QStringLiteral("^([1-9][0-9]{0,9})-(0|[1-9][0-9]*)$"));
    const QRegularExpressionMatch match = numbers.match(QFile::decodeName(name.mid(prefix.size())));
    if (!match.hasMatch()) continue;
    const qint64 pid = match.captured(1).toLongLong();
    if (pid > std::numeric_limits<pid_t>::max()) continue;
    // A process that exists but is not ours answers EPERM: it is running.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    // A folder or a link of that name is nothing a save left.
    const QByteArray temporary = folder + '/' + name;
    struct stat found {};
    if (::lstat(temporary.constData(), &found) != 0 || S_ISDIR(found.st_mode) ||
        S_ISLNK(found.st_mode)) {
      continue;
    }
    ::unlink(temporary.constData());
  }
  ::closedir(listing);
}

MovedAside MoveAsideWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray source = QFile::encodeName(from);
  for (int suffix = 0;; ++suffix) {
    const QString name = suffix == 0 ? to : QStringLiteral("%1-%2").arg(to).arg(suffix);
    if (RenameWithoutReplacing(source.constData(), QFile::encodeName(name).constData()) == 0) {
      SyncFolderOf(source);
      return {name, {}};
    }
    if (errno != EEXIST || suffix == 9999) return {{}, ErrorText(errno)};
  }
}

#else

// Windows has no way to learn whether the data reached the disk that QSaveFile would miss, and
// no link owned by a user: QSaveFile writes beside the file and renames over it.
std::optional<QString> ReplaceFileAtomically(const QString& path, const std::string& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const auto size = static_cast<qint64>(bytes.size());
  // commit() misses a flush that fails (QTBUG-75077), so the flush is checked first.
  if (file.write(bytes.data(), size) != size || !file.flush() || !file.commit()) {
    return file.errorString();
  }
  return std::nullopt;
}

// QSaveFile names and removes its own temporary files.
void RemoveStaleSaveTemporaries(const QString&) {}

MovedAside MoveAsideWithoutReplacing(const QString& from, const QString& to) {
  for (int suffix = 0; suffix < 10000; ++suffix) {
    const QString name = suffix == 0 ? to : QStringLiteral("%1-%2").arg(to).arg(suffix);
    if (QFileInfo::exists(name)) continue;
    QFile file(from);
    if (file.rename(name)) return {name, {}};
    return {{}, file.errorString()};
  }
  return {{}, QStringLiteral("every name is taken")};
}

#endif

}  // namespace kalvoro
