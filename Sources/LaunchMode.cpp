#include "LaunchMode.h"

#include <optional>

namespace {

// The element after the first `flag`, the temporary directory when the flag
// ends the list, or nothing when the flag is absent.
std::optional<QString> directoryAfter(const QStringList &arguments, const QString &flag,
                                      const QString &temporaryDirectory)
{
    const qsizetype index = arguments.indexOf(flag);
    if (index < 0)
        return std::nullopt;
    // Taken verbatim, even when it looks like another flag: "--render
    // --shoot" renders into a folder named "--shoot".
    return index + 1 < arguments.size() ? arguments.at(index + 1) : temporaryDirectory;
}

} // namespace

LaunchMode LaunchMode::select(const QStringList &arguments, const QProcessEnvironment &environment,
                              const QString &temporaryDirectory)
{
    // "--render" wins over "--shoot" even when "--shoot" comes first.
    if (const auto directory = directoryAfter(arguments, QStringLiteral("--render"), temporaryDirectory))
        return {Kind::render, *directory};
    if (const auto directory = directoryAfter(arguments, QStringLiteral("--shoot"), temporaryDirectory))
        return {Kind::shoot, *directory};
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")))
        return {Kind::help, {}};
    if (arguments.contains(QStringLiteral("--version")))
        return {Kind::version, {}};
    if (arguments.contains(QStringLiteral("--reset")))
        return {Kind::reset, {}};
    // Only the presence counts: an empty value opens the window too.
    if (environment.contains(QStringLiteral("TUMBOLT_WINDOW")))
        return {Kind::debugWindow, {}};
    return {Kind::application, {}};
}
