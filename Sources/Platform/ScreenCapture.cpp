#include "Platform/ScreenCapture.h"

// Neither X11 nor Wayland offers a per-window capture exclusion: the window
// is always captured, and the caller keeps the setting for when it can apply.
bool ScreenCapture::setWindowVisible(QWindow *, bool)
{
    return false;
}
