/*
 * Reads a path with raw POSIX calls, so that the kind of entry decides the result before any byte
 * is read, and moves a document aside without overwriting what is there. read first uses lstat to
 * tell a missing entry from one that exists. It then opens the path non-blocking and checks the
 * open descriptor with fstat, so the regular-file test and the size bound apply to what was
 * actually opened. setAside renames the entry and then narrows the permissions of the moved entry.
 */
#include "Platform/DocumentFile.h"

#include "Platform/Console.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Console::systemError;

DocumentFile::Contents DocumentFile::read(const QString &path, qint64 maxBytes)
{
    using Kind = Contents::Kind;
    const QByteArray name = QFile::encodeName(path);
    struct stat link { };
    // lstat does not follow links, so a dangling link counts as present here and is classed below
    // as not regular rather than missing.
    if (::lstat(name.constData(), &link) != 0)
        return {errno == ENOENT ? Kind::missing : Kind::unreadable, {}, systemError(errno)};

    // Non-blocking, so opening a FIFO returns at once; it is refused below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        struct stat target { };
        // After a failed open, stat follows the link: a dangling link or a non-regular target
        // gives notRegular, and only a regular file keeps unreadable.
        if (::stat(name.constData(), &target) != 0 || !S_ISREG(target.st_mode))
            return {Kind::notRegular, {}, systemError(code)};
        return {Kind::unreadable, {}, systemError(code)};
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {Kind::notRegular, {}, {}};
    }
    // The stat size is only a first guess; the loop below still catches a file that grew after
    // fstat.
    if (st.st_size > maxBytes) {
        ::close(fd);
        return {Kind::tooLarge, {}, {}};
    }
    QByteArray bytes;
    bytes.resize(qsizetype(st.st_size));
    qsizetype filled = 0;
    for (;;) {
        // One byte more than the bound tells a file that grew past it.
        if (filled == bytes.size()) {
            if (bytes.size() > maxBytes)
                break;
            // Grows by doubling, at least 4096 bytes, capped at maxBytes + 1; e.g. maxBytes 10000
            // with a stat size of 0 grows the buffer to 4096, then 8192, then 10001.
            bytes.resize(std::min<qint64>(maxBytes + 1, std::max<qint64>(bytes.size() * 2, 4096)));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return {Kind::unreadable, {}, systemError(code)};
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    // A fill of maxBytes + 1 bytes means the file holds more than the bound.
    if (filled > maxBytes)
        return {Kind::tooLarge, {}, {}};
    bytes.truncate(filled);
    return {Kind::read, std::move(bytes), {}};
}

bool DocumentFile::setAside(const QString &path, const QString &target)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        // Some file systems cannot promise "no replace"; look first there.
        struct stat st { };
        // Only EINVAL falls back: the plain rename runs only when lstat finds nothing at the
        // target.
        if (errno != EINVAL || ::lstat(to.constData(), &st) == 0 || ::rename(from.constData(), to.constData()) != 0)
            return false;
    }
    // Owner-only; a link is left as it is (chmod would follow it), a
    // folder keeps the owner's search right.
    struct stat st { };
    // Only an entry owned by this user is narrowed; e.g. a file with mode 0644 becomes 0600, and a
    // folder with 0755 becomes 0700.
    if (::lstat(to.constData(), &st) == 0 && !S_ISLNK(st.st_mode) && st.st_uid == ::getuid())
        ::chmod(to.constData(), st.st_mode & (S_ISDIR(st.st_mode) ? S_IRWXU : S_IRUSR | S_IWUSR));
    return true;
}
