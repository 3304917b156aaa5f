#pragma once

// Where the panel opens beside the tray icon, on any desktop: the tray may
// sit in a bar along any edge, report the icon's geometry (XEmbed) or only
// the click position (StatusNotifierItem). A pure function over y-up
// rectangles.
//
// The panel opens on the side of the icon that faces the middle of the
// screen — below a top bar, above a bottom bar, beside a side bar — `gap`
// from the icon, and always inside the work area with `margin` on every side
// (the margin wins over the gap, the right margin over the left on a work
// area too narrow for both).

#include "DesktopRect.h"

struct PanelPlacement {
    enum class Edge { top, bottom, left, right };

    static constexpr qreal margin = 8;
    static constexpr qreal gap = 8;

    // The screen edge whose bar holds the icon. An icon outside the work
    // area lies in the bar the work area leaves out; inside it (a bar that
    // reserves no room, or a click point), the nearest screen edge, a
    // horizontal bar where it is a near thing (they are the common ones).
    static Edge trayEdge(const DesktopRect &icon, const DesktopRect &workArea, const DesktopRect &screen);

    // The panel's frame: `icon` is the icon's geometry, or an empty rectangle
    // at the click when the tray reports none; `workArea` is the available
    // area the window manager publishes; `chrome` is any title strip above
    // the content (0 for a frameless panel).
    static DesktopRect frame(const DesktopRect &icon, const DesktopRect &workArea, const DesktopRect &screen, bool tall,
                             qreal chrome, qreal zoom);
};
