// Replacing a file as a whole, so that a crash, a full disk or a failing device leaves either the
// old file or the new one, never a part of either.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>

namespace kalvoro {

// Makes or replaces the regular file `path` with `bytes`: they go to a temporary file beside it,
// which is synced, closed and renamed over it; the file keeps its mode. A failure up to the
// rename throws the temporary file away and leaves the old file whole. A failure to sync the
// folder afterwards is reported too, although the new file is already in place, since a crash
// may then bring back the old one. Returns what went wrong, nothing on success.
std::optional<QString> ReplaceFileAtomically(const QString& path, const std::string& bytes);

// The temporary file that process `pid` writes for its save number `number` of `path`. No one
// else makes such names, so the ones whose process is gone may be removed.
QString SaveTemporaryName(const QString& path, qint64 pid, quint64 number);

// Removes the temporary files beside `path` that saves of it left when their process was killed:
// only names that SaveTemporaryName makes, only regular files, never one of a running process.
void RemoveStaleSaveTemporaries(const QString& path);

struct MovedAside {
  QString name;   // where the file went; empty when it could not be moved
  QString error;  // why not
};

// Renames `from` to `to`, or to `to` followed by "-1", "-2", ... while that name is taken: never
// replaces anything.
MovedAside MoveAsideWithoutReplacing(const QString& from, const QString& to);

}  // namespace kalvoro
