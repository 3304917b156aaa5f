/*
 * Gathers values for usage statistics from uname, the firmware product name in sysfs, the system
 * locale, the app clock's time zone and the GUI's screens. Each falls back to a fixed value when
 * its source is unavailable.
 */
#include "Platform/SystemInfo.h"

#include "Clock.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>

#include <sys/utsname.h>

QString SystemInfo::platformName()
{
    return QStringLiteral("linux");
}

QString SystemInfo::osName()
{
    return QStringLiteral("Linux");
}

QString SystemInfo::osVersion(const QString &kernelRelease)
{
    // The leading dotted numbers; distribution suffixes follow a dash.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(kernelRelease);
    int parts[3] = {0, 0, 0};
    // With no match all three parts stay 0; a missing minor or patch group captures empty and
    // reads as 0, so "6.1-rc" gives 6.1.0 and an empty release gives 0.0.0.
    for (int i = 0; i < 3 && match.hasMatch(); ++i)
        parts[i] = match.captured(i + 1).toInt(); // empty or too long reads as 0
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

QString SystemInfo::osVersion()
{
    struct utsname name { };
    if (::uname(&name) != 0)
        return osVersion(QString());
    return osVersion(QString::fromLocal8Bit(name.release));
}

QString SystemInfo::machineModel()
{
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (file.open(QIODevice::ReadOnly)) {
        // Reads at most 256 bytes; an empty or whitespace-only name falls back to unknown.
        const QString model = QString::fromUtf8(file.read(256)).trimmed();
        if (!model.isEmpty())
            return model;
    }
    return QStringLiteral("unknown");
}

QString SystemInfo::localeIdentifier()
{
    return QLocale::system().name();
}

QString SystemInfo::timeZoneIdentifier()
{
    return QString::fromUtf8(Clock::timeZone().id());
}

int SystemInfo::screenCount()
{
    // A console-only application has no screens to ask.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    return int(QGuiApplication::screens().size());
}
