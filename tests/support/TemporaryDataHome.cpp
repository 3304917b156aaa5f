/*
 * Redirects HOME, XDG_DATA_HOME, TMPDIR and XDG_CONFIG_HOME into subfolders of a temporary
 * directory for the object's lifetime. On destruction it restores each variable, and unsets those
 * that were not set before.
 */
#include "TemporaryDataHome.h"

#include <QDir>
#include <QFile>

namespace {
const char *const variables[4] = {"HOME", "XDG_DATA_HOME", "TMPDIR", "XDG_CONFIG_HOME"};
} // namespace

TemporaryDataHome::TemporaryDataHome()
{
    for (int i = 0; i < 4; ++i) {
        // Whether the variable is set is kept apart from its value, so the destructor can tell an
        // unset variable from one set to an empty string.
        m_had[i] = qEnvironmentVariableIsSet(variables[i]);
        m_saved[i] = qgetenv(variables[i]);
    }
    QDir().mkpath(dataHome());
    QDir().mkpath(temporary());
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("TMPDIR", temporary().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
}

TemporaryDataHome::~TemporaryDataHome()
{
    // Let the folder be removed even where a test took permissions away.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (int i = 0; i < 4; ++i) {
        if (m_had[i])
            qputenv(variables[i], m_saved[i]);
        else
            qunsetenv(variables[i]);
    }
}

QByteArray TemporaryDataHome::read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void TemporaryDataHome::write(const QString &path, const QByteArray &bytes)
{
    // Creates the parent folders first, so writing into a folder that does not exist yet succeeds.
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
