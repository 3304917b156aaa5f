/*
 * Replaces a file's content through a synced temporary beside it, and clears temporaries a killed
 * write left. write stats the target and creates the temporary with mkostemp. It restricts it to
 * 0600, writes it fully, syncs and closes it, renames it over the target and syncs the folder.
 * Each failure before the rename removes the temporary. removeLeftovers matches the names the same
 * template produces.
 */
#include "Platform/AtomicFile.h"

#include "Platform/Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            // An interrupted write is retried; a short write continues from where it stopped.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) { // a full disk may answer with nothing written
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool isLeftoverName(const QString &entry, const QString &prefix)
{
    // Exactly the prefix plus six ASCII letters or digits, as mkostemp fills XXXXXX. With prefix
    // "data.json." the entry "data.json.a1B2c3" matches and "data.json.bak" does not.
    if (entry.size() != prefix.size() + 6 || !entry.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &bytes, QString *error)
{
    // Always returns false, so each failure path ends in one return; the message is the name, then
    // the system's text.
    auto fail = [&](int code, const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + Console::systemError(code);
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    // A document the user made read-only stays as it is. The mode is read
    // rather than access() asked, so the answer is the same for root.
    struct stat existing { };
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode) && !(existing.st_mode & S_IWUSR))
        return fail(EACCES, path);

    QByteArray temporary = target + ".XXXXXX";
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno, QFile::decodeName(temporary));
    auto discard = [&](int code, const QString &what) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(code, what);
    };
    // If any of these fails, the temporary is closed and unlinked and the old file is untouched.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || !writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0)
        return discard(errno, QFile::decodeName(temporary));
    if (::close(fd) != 0) {
        // errno is saved first because unlink may overwrite it.
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(code, QFile::decodeName(temporary));
    }
    // Until here the target keeps its old content; rename swaps in the new one in one step.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(code, path);
    }
    // The rename is durable once the folder is on disk too; a failure here
    // leaves a complete file either way.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int AtomicFile::removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + u'.';
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    // An unreadable folder counts as nothing removed.
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    const int dirFd = ::dirfd(dir);
    const uid_t user = ::getuid();
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isLeftoverName(QFile::decodeName(entry->d_name), prefix))
            continue;
        struct stat st { };
        // Never follows a link: only our own plain files go.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user)
            continue;
        // Names are resolved in the opened folder, as for fstatat.
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}
