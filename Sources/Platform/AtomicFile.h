#pragma once

#include <QByteArray>
#include <QString>

// Writes a whole file so that readers see either the old or the new content,
// never half of it: a temporary file beside it, flushed and synced to disk,
// then renamed over the old one. The file is readable by its owner only.
namespace AtomicFile {
// On failure returns false and leaves the old file as it was; `error`, when
// given, receives the system's description.
bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
} // namespace AtomicFile
