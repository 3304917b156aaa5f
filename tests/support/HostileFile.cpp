/*
 * Builds a table of troublesome entries that can stand where a document file is expected, and
 * creates each one on disk. It can later check that an entry is still exactly what was made.
 * make() and isIntactAt() both switch on the same Kind: the first creates a FIFO, a Unix socket
 * file, a symlink, a folder with a file in it, a sparse file, or plain bytes. The second verifies
 * the entry's type with lstat and, where it can, its contents. findIn() applies isIntactAt() to
 * the matching entries of a folder.
 */
#include "HostileFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Returns empty when the file cannot be opened, so a mode-000 file reads as empty for any non-root
// user.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QList<HostileFile> HostileFile::everyKind(const QByteArray &valid, qint64 limit, const QByteArray &wrongTypes,
                                          const QByteArray &invalidUtf8)
{
    // truncated keeps valid.size()/2 bytes, e.g. 9 of a 19-byte document; huge is one byte over
    // limit.
    return {
        {"fifo", Kind::fifo, {}},
        {"socket", Kind::socket, {}},
        {"link to /dev/zero", Kind::deviceLink, {}},
        {"directory", Kind::directory, {}},
        {"empty", Kind::bytes, ""},
        {"garbage", Kind::bytes, "\x01\x02 not json"},
        {"truncated", Kind::bytes, valid.left(valid.size() / 2)},
        {"huge", Kind::huge, {}, limit + 1},
        {"wrong types", Kind::bytes, wrongTypes},
        {"invalid UTF-8", Kind::bytes, invalidUtf8},
        {"unreadable", Kind::unreadable, "{garbage"},
    };
}

bool HostileFile::make(const QString &path) const
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    // mkfifo fails when something already exists at the path, so make() reports false rather than
    // replacing it.
    case Kind::fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case Kind::socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path is cut to fit sun_path, leaving its last byte zero from the value-initialised
        // address.
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        // Binding creates the socket file; closing the descriptor leaves that file behind with
        // nobody listening.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    }
    case Kind::deviceLink: return ::symlink("/dev/zero", name.constData()) == 0;
    case Kind::directory: {
        if (!QDir().mkdir(path))
            return false;
        QFile inside(path + QStringLiteral("/inside"));
        // The 7 written bytes are what isIntactAt() later compares against.
        return inside.open(QIODevice::WriteOnly) && inside.write("keep me") == 7;
    }
    case Kind::huge: {
        QFile file(path);
        // Growing an empty file with resize leaves it sparse at `size` bytes without writing them.
        return file.open(QIODevice::WriteOnly) && file.resize(size);
    }
    case Kind::unreadable:
    case Kind::bytes: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        // Only the unreadable kind is stripped of all permissions, after its bytes are written and
        // the file is closed.
        return kind == Kind::bytes || ::chmod(name.constData(), 0) == 0;
    }
    }
    return false;
}

bool HostileFile::isIntactAt(const QString &path) const
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st { };
    // lstat does not follow the symlink, so deviceLink is checked as a link and not as /dev/zero
    // itself.
    if (::lstat(name.constData(), &st) != 0)
        return false;
    switch (kind) {
    case Kind::fifo: return S_ISFIFO(st.st_mode);
    case Kind::socket: return S_ISSOCK(st.st_mode);
    case Kind::deviceLink: {
        // The buffer is zero-filled and readlink gets one byte less than its size, so the target
        // is always NUL-terminated for the comparison.
        char target[64] = {};
        return S_ISLNK(st.st_mode) && ::readlink(name.constData(), target, sizeof target - 1) > 0
            && QByteArray(target) == "/dev/zero";
    }
    case Kind::directory: return S_ISDIR(st.st_mode) && contents(path + QStringLiteral("/inside")) == "keep me";
    case Kind::huge: return S_ISREG(st.st_mode) && st.st_size == size;
    case Kind::unreadable:
        // Root reads it anyway, which lets the bytes be compared.
        return S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0 && (::geteuid() != 0 || contents(path) == bytes);
    case Kind::bytes: return S_ISREG(st.st_mode) && contents(path) == bytes;
    }
    return false;
}

QString HostileFile::findIn(const QString &folder, const QStringList &names) const
{
    // System is needed to list FIFOs, sockets and links, and Hidden to list dot-named entries.
    const QStringList entries = QDir(folder).entryList(names, QDir::AllEntries | QDir::System | QDir::Hidden);
    // The first intact entry in entryList's order is returned.
    for (const QString &entry : entries) {
        if (isIntactAt(folder + u'/' + entry))
            return entry;
    }
    return {};
}
