#include "Platform/RunningInstances.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <optional>

#include <limits.h>
#include <unistd.h>

namespace {

// The executable behind a /proc/<pid>/exe link, or nothing when it cannot be
// read (kernel threads, zombies, other users' processes).
std::optional<QByteArray> executableOf(const QByteArray &exeLink)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(exeLink.constData(), buffer, sizeof buffer);
    if (length <= 0 || length == ssize_t(sizeof buffer))
        return std::nullopt;
    QByteArray path(buffer, length);
    // The kernel marks a binary that was replaced or removed after the start;
    // that process is still an instance of this program.
    static const QByteArray deleted = " (deleted)";
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// The real user id from a /proc/<pid>/status file.
std::optional<uint> realUserOf(const QString &statusPath)
{
    QFile status(statusPath);
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "Uid:\t<real>\t<effective>\t<saved>\t<filesystem>"
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = fields.value(0).toUInt(&ok);
        return ok ? std::optional(uid) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QList<qint64> RunningInstances::others()
{
    const auto own = executableOf(QByteArrayLiteral("/proc/self/exe"));
    if (!own)
        return {};
    const qint64 ownPid = ::getpid();
    const uint ownUser = ::getuid();

    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isProcess = false;
        const qint64 pid = entry.toLongLong(&isProcess);
        if (!isProcess || pid == ownPid)
            continue;
        const QString base = QStringLiteral("/proc/") + entry;
        if (executableOf(QFile::encodeName(base + QStringLiteral("/exe"))) != own)
            continue;
        // Read after the link so a process that ended in between is dropped.
        if (realUserOf(base + QStringLiteral("/status")) != ownUser)
            continue;
        found.append(pid);
    }
    return found;
}
