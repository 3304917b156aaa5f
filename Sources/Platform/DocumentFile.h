#pragma once

#include <QByteArray>
#include <QString>

// Reading a document the user's folder holds, whatever is there instead: only
// regular files (after following links) are read, and only up to a size
// bound, so a FIFO never blocks the start and a link to /dev/zero never
// fills the memory.
namespace DocumentFile {

struct Contents {
    enum class Kind {
        missing,    // nothing there
        read,       // `bytes` holds the whole file
        notRegular, // a FIFO, device, socket, folder or dangling link: not opened for reading
        tooLarge,   // larger than the bound: not read
        unreadable, // a regular file that could not be read (`error` says why)
    };
    Kind kind = Kind::missing;
    QByteArray bytes;
    QString error;
};

Contents read(const QString &path, qint64 maxBytes);

// Moves `path` (the entry itself, never a link's target) to `target` in the
// same folder without replacing anything there, then leaves it to its owner
// only. False when it could not be moved.
bool setAside(const QString &path, const QString &target);

} // namespace DocumentFile
