#include "Platform/AppDirectories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString AppDirectories::applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString AppDirectories::dataFolder()
{
    const QString folder = applicationSupport() + QStringLiteral("/Tumbolt");
    makePrivateFolder(folder);
    return folder;
}

QString AppDirectories::temporary()
{
    return QDir::tempPath();
}

bool AppDirectories::makePrivateFolder(const QString &path)
{
    // Every folder made here is 0700, as the base-directory rules ask for the
    // missing parents; chmod after mkdir so the umask has no say.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += u'/' + part;
        const QByteArray name = QFile::encodeName(current);
        if (::mkdir(name.constData(), S_IRWXU) == 0)
            ::chmod(name.constData(), S_IRWXU);
        else if (!QFileInfo(current).isDir())
            return false;
    }
    // Our own folder holds private data: others lose their access.
    const QByteArray name = QFile::encodeName(absolute);
    struct stat st { };
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Only tightened: a folder the user made read-only stays so.
    if (st.st_uid == ::getuid() && (st.st_mode & 07077))
        ::chmod(name.constData(), st.st_mode & S_IRWXU);
    return true;
}
