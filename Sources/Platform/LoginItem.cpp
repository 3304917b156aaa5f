/*
 * Builds and writes the autostart desktop entry that launches the program at login, or removes it.
 * path() picks the file under the config folder. desktopEntry() quotes and escapes the program
 * path for the Exec key, and setEnabled() writes the entry through AtomicFile or deletes it.
 * isEnabled() only checks that a regular file is there.
 */
#include "Platform/LoginItem.h"

#include "Platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An Exec argument quoted as the desktop entry format asks: inside double
// quotes, with ", `, $ and \ escaped.
QString quoted(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted so that it still counts as an argument.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    // A path with none of the reserved characters goes in unquoted.
    if (!needsQuotes)
        return argument;
    QString escaped;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return u'"' + escaped + u'"';
}

} // namespace

QString LoginItem::path()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/tumbolt.desktop");
}

QByteArray LoginItem::desktopEntry(const QString &program)
{
    // In the Exec key a literal % is written %%; a backslash inside the
    // quotes is doubled once more by the string escaping of the format.
    QString exec = quoted(program);
    // The order matters: quote first, then escape % and backslashes; e.g. /a b/x$ becomes "/a
    // b/x\$" after quoting and "/a b/x\\$" in the file.
    exec.replace(u'%', QStringLiteral("%%"));
    exec.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Tumbolt\n"
                          "Name[ko]=툼볼톤\n"
                          "Comment=A small rock in your tray that keeps your wishes\n"
                          "Comment[ko]=소원을 들어주는 작은 돌\n"
                          "Exec=%1\n"
                          "Icon=tumbolt\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec)
        .toUtf8();
}

bool LoginItem::isEnabled(const QString &file)
{
    return !file.isEmpty() && QFileInfo(file).isFile();
}

bool LoginItem::setEnabled(const QString &file, bool enabled, const QString &program)
{
    if (file.isEmpty())
        return false;
    // Removal also succeeds when the file is already gone.
    if (!enabled)
        return QFile::remove(file) || !QFileInfo::exists(file);
    // The autostart folder may not exist yet on a fresh account.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    return AtomicFile::write(file, desktopEntry(program));
}
