#pragma once

// Whether the tray program has a display to run on, asked before the
// toolkit starts: without one Qt would abort with its plugin message.

#include <QProcessEnvironment>
#include <QString>

namespace DisplayConnection {
enum class Kind {
    x11,         // an X server answers on DISPLAY (XWayland on a Wayland session)
    wayland,     // only a Wayland display, and Qt can speak Wayland
    none,        // neither DISPLAY nor WAYLAND_DISPLAY
    unreachable, // a display is named, but none can be used
};

Kind find(const QProcessEnvironment &environment);

// Sends what the application has queued for its X server now rather than
// when the event loop next waits: a tray host can dock the icon meanwhile.
// Does nothing on other platforms.
void flush();
} // namespace DisplayConnection
