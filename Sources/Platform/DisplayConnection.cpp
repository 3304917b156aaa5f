/*
 * Chooses how to reach the display from DISPLAY and WAYLAND_DISPLAY. It prefers an X server that
 * actually accepts a connection. It also flushes the X connection's queued requests when Qt runs
 * on X11.
 */
#include "Platform/DisplayConnection.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <xcb/xcb.h>

namespace {

bool xServerAnswers(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

bool qtSpeaksWayland()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    // Wayland counts only when a platform plugin with wayland in its file name is installed.
    return !platforms.entryList({QStringLiteral("*wayland*")}, QDir::Files).isEmpty();
}

} // namespace

DisplayConnection::Kind DisplayConnection::find(const QProcessEnvironment &environment)
{
    const QString x11 = environment.value(QStringLiteral("DISPLAY"));
    const QString wayland = environment.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (x11.isEmpty() && wayland.isEmpty())
        return Kind::none;
    if (!x11.isEmpty() && xServerAnswers(x11))
        return Kind::x11;
    if (!wayland.isEmpty() && qtSpeaksWayland())
        return Kind::wayland;
    // A display is named, but neither kind can be used.
    return Kind::unreachable;
}

void DisplayConnection::flush()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Does nothing off X11 or without a GUI application.
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        xcb_flush(connection);
}
