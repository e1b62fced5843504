#include "qt/regular_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvoro {
namespace {

FoundFile Refused(QString what, bool throughLink) {
  return {FoundFile::Kind::Refused,
          {},
          throughLink ? QStringLiteral("a link to ") + what : std::move(what),
          throughLink};
}

FileRead ReadFailure(FoundFile found) {
  return {found.kind == FoundFile::Kind::Refused ? FileRead::Kind::Refused : FileRead::Kind::Failed,
          {},
          std::move(found.detail)};
}

}  // namespace

#if defined(Q_OS_UNIX)
namespace {

// Links lead on through at most this many links, as the system itself would follow.
constexpr int kMaxLinks = 40;

FoundFile Failed(int error) {
  return {FoundFile::Kind::Failed, {}, QString::fromLocal8Bit(std::strerror(error)), false};
}

QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  return QStringLiteral("not a regular file");
}

// What a found file must be once opened or looked up: regular, and the user's own when a link
// led to it.
std::optional<FoundFile> Unacceptable(const struct stat& info, bool throughLink) {
  if (!S_ISREG(info.st_mode)) return Refused(KindOf(info.st_mode), throughLink);
  if (throughLink && info.st_uid != ::geteuid()) {
    return Refused(QStringLiteral("a file owned by another user"), throughLink);
  }
  return std::nullopt;
}

bool ReadLink(const std::string& link, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  if (buffer.front() == '/') {
    target = std::move(buffer);
  } else {
    // A relative target is relative to the folder that holds the link.
    const std::size_t slash = link.rfind('/');
    target = (slash == std::string::npos ? std::string() : link.substr(0, slash + 1)) + buffer;
  }
  return true;
}

}  // namespace

FoundFile FindRegularFile(const QString& path) {
  std::string current = QFile::encodeName(path).toStdString();
  bool throughLink = false;
  for (int links = 0;; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      // A folder on the way that is a file means no file as much as a missing name does.
      if (errno == ENOENT || errno == ENOTDIR) {
        if (!throughLink) return {};
        return Refused(QStringLiteral("nothing"), throughLink);
      }
      return Failed(errno);
    }
    if (!S_ISLNK(info.st_mode)) {
      if (std::optional<FoundFile> refused = Unacceptable(info, throughLink)) return *refused;
      return {FoundFile::Kind::Regular, QFile::decodeName(current.c_str()), {}, throughLink};
    }
    if (info.st_uid != ::geteuid()) {
      return Refused(QStringLiteral("a link owned by another user"), throughLink);
    }
    if (links == kMaxLinks) {
      return {FoundFile::Kind::Refused, {}, QStringLiteral("a chain of too many links"), true};
    }
    if (!ReadLink(current, current)) return Failed(errno);
    throughLink = true;
  }
}

FileRead ReadRegularFile(const QString& path, qint64 limit) {
  FoundFile found = FindRegularFile(path);
  if (found.kind == FoundFile::Kind::Missing) return {};
  if (found.kind != FoundFile::Kind::Regular) return ReadFailure(std::move(found));

  // Whatever took the file's place since it was looked up is not followed (a link), not waited
  // for (a FIFO) and not read (anything but the regular file it was).
  const int fd = ::open(QFile::encodeName(found.path).constData(),
                        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP) return ReadFailure(Refused(QStringLiteral("a link"), found.throughLink));
    return ReadFailure(Failed(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return ReadFailure(Failed(errno));
  if (std::optional<FoundFile> refused = Unacceptable(info, found.throughLink)) {
    return ReadFailure(std::move(*refused));
  }

  FileRead read{FileRead::Kind::Read, {}, {}};
  read.bytes.reserve(static_cast<std::size_t>(std::clamp<qint64>(info.st_size, 0, limit)));
  char chunk[1 << 16];
  for (qint64 left = limit; left > 0;) {
    const ssize_t got =
        ::read(fd, chunk, static_cast<std::size_t>(std::min<qint64>(sizeof chunk, left)));
    if (got < 0 && errno == EINTR) continue;
    // What came before a failure is a cut-off file, not the settings.
    if (got < 0) return ReadFailure(Failed(errno));
    if (got == 0) break;
    read.bytes.append(chunk, static_cast<std::size_t>(got));
    left -= got;
  }
  return read;
}

#else

// Without links owned by users and descriptors to check, a name is taken for what it shows.
FoundFile FindRegularFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {};
  if (info.isFile()) return {FoundFile::Kind::Regular, path, {}, false};
  if (info.isDir()) return Refused(QStringLiteral("a folder"), false);
  return Refused(QStringLiteral("not a regular file"), false);
}

FileRead ReadRegularFile(const QString& path, qint64 limit) {
  FoundFile found = FindRegularFile(path);
  if (found.kind == FoundFile::Kind::Missing) return {};
  if (found.kind != FoundFile::Kind::Regular) return ReadFailure(std::move(found));
  QFile file(found.path);
  if (!file.open(QIODevice::ReadOnly)) return {FileRead::Kind::Failed, {}, file.errorString()};
  FileRead read{FileRead::Kind::Read, {}, {}};
  read.bytes.reserve(static_cast<std::size_t>(std::clamp<qint64>(file.size(), 0, limit)));
  char chunk[1 << 16];
  for (qint64 left = limit; left > 0;) {
    const qint64 got = file.read(chunk, std::min<qint64>(sizeof chunk, left));
    if (got < 0) return {FileRead::Kind::Failed, {}, file.errorString()};
    if (got == 0) break;
    read.bytes.append(chunk, static_cast<std::size_t>(got));
    left -= got;
  }
  return read;
}

#endif

}  // namespace kalvoro
