#pragma once

// What an unlucky machine may leave where a document should be, for the
// tables of hostile files: special files, links to devices, folders and
// damaged or oversized contents.

#include <QByteArray>
#include <QList>
#include <QString>

struct HostileFile {
    enum class Kind {
        fifo,
        socket,
        deviceLink, // a symlink to /dev/zero
        directory,  // a folder holding a file
        huge,       // a sparse regular file of `size` bytes
        unreadable, // `bytes` with mode 000
        bytes,      // a regular file holding `bytes`
    };

    const char *name;
    Kind kind;
    QByteArray bytes;
    qint64 size = 0;

    // Every kind, in place of a document whose whole form is `valid`: the
    // special files and a folder, empty, garbage, `valid` cut in half, a
    // sparse file one byte over `limit`, the document with `wrongTypes` and
    // with `invalidUtf8`, and an unreadable file.
    static QList<HostileFile> everyKind(const QByteArray &valid, qint64 limit, const QByteArray &wrongTypes,
                                        const QByteArray &invalidUtf8);

    // Puts it at `path` (the folder must exist).
    bool make(const QString &path) const;
    // Whether the entry at `path` is still exactly what make() put there.
    bool isIntactAt(const QString &path) const;
    // The entry in `folder` that is still intact among `names`, or empty.
    QString findIn(const QString &folder, const QStringList &names) const;
};
