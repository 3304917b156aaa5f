#pragma once

// Whether a window shows up in screenshots and screen recordings. Some
// desktops let a window opt out of capture; X11 and Wayland have no such
// request (any client may read the screen on X11, and Wayland compositors
// decide alone), so there the call changes nothing and says so.

class QWindow;

namespace ScreenCapture {
// Makes `window` readable by screen capture (true) or excluded from it
// (false) where the platform can; returns whether it could.
bool setWindowVisible(QWindow *window, bool visibleInCapture);
} // namespace ScreenCapture
