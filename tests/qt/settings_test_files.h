// What the settings store's tests share: files put and got whole, a folder's whole state to
// compare before and after, and the probe helper run in a process of its own.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kalvoro {

inline void Put(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

inline std::optional<std::string> Get(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll().toStdString();
}

#if defined(Q_OS_UNIX)
// Every name in a folder with what it is, never opening anything but regular files: the type,
// mode, owner and identity of each, a link's text and a file's bytes. Equal listings mean
// nothing in the folder was replaced, changed, made or removed.
inline std::map<std::string, std::string> FolderListing(const QString& folder) {
  std::map<std::string, std::string> listing;
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const QString path = QDir(folder).filePath(name);
    struct stat info {};
    std::ostringstream what;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
      what << "gone";
    } else {
      what << std::oct << info.st_mode << std::dec << " uid " << info.st_uid << " inode "
           << info.st_ino;
      if (S_ISLNK(info.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t length =
            ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
        target.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
        what << " -> " << target;
      }
      if (S_ISREG(info.st_mode)) what << " bytes " << Get(path).value_or("(unreadable)");
    }
    listing[name.toStdString()] = what.str();
  }
  return listing;
}
#endif

// How the probe helper ran: its output lines, as settings_probe.cpp prints them.
struct ProbeRun {
  bool ranToEnd = false;  // started, ended by itself and exited with 0
  std::vector<std::string> lines;
  std::string errors;
};

// Runs `program` (the probe, or a program that runs it) with `arguments`, `input` on its standard
// input; `inChild` runs in the child before the program starts.
inline ProbeRun RunProbe(const QString& program, const QStringList& arguments,
                         const QByteArray& input = {}, const std::function<void()>& inChild = {}) {
  QProcess process;
  if (inChild) process.setChildProcessModifier(inChild);
  process.start(program, arguments);
  ProbeRun run;
  if (!process.waitForStarted(10000)) return run;
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.ranToEnd = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  run.errors = process.readAllStandardError().toStdString();
  std::istringstream out(process.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(out, line);)
    run.lines.push_back(line);
  return run;
}

}  // namespace kalvoro
