#include "Platform/AppDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    QDir parent = info.absoluteDir();
    if (!parent.exists() && !parent.mkpath(QStringLiteral(".")))
        return false;
    const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return parent.mkdir(info.fileName(), owner) || QFileInfo(path).isDir();
}
