#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file so that readers see either the old or the new content,
// never half of it: a temporary file "<name>.XXXXXX" beside it, written in
// full and synced to disk, then renamed over the old one, and the folder
// synced so the rename survives a power cut. The file is readable by its
// owner only, whatever the umask.
namespace AtomicFile {
// On failure returns false and leaves the old file as it was; `error`, when
// given, receives the system's description. A file the user made read-only
// is left alone: that counts as a failure.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Removes the temporary files a killed write of `path` left behind: regular
// files of this user named "<name>.XXXXXX" (six letters or digits) in the
// same folder. Returns how many were removed.
int removeLeftovers(const QString &path);
} // namespace AtomicFile
