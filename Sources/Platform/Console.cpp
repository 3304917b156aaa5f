/*
 * Writes UTF-8 text to a C stream and flushes it at once, prefixes report lines, and turns errno
 * values into text.
 */
#include "Platform/Console.h"

#include <cstring>

void Console::write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void Console::report(const QString &text)
{
    write(stderr, QStringLiteral("tumbolt: ") + text + u'\n');
}

QString Console::systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}
