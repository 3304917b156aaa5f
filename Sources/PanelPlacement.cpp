/*
 * Picks the side of the tray icon the panel opens on and builds the panel's frame there, in y-up
 * desktop coordinates. frame sizes the panel from PanelSize and the zoom, then asks trayEdge which
 * bar holds the icon. It places the panel gap away on the far side of that bar and clamps it into
 * the work area.
 */
#include "PanelPlacement.h"

#include "PanelSize.h"

#include <algorithm>
#include <cmath>

PanelPlacement::Edge PanelPlacement::trayEdge(const DesktopRect &icon, const DesktopRect &workArea,
                                              const DesktopRect &screen)
{
    const DesktopPoint c = icon.centre();
    if (c.y >= workArea.top())
        return Edge::top;
    if (c.y <= workArea.bottom)
        return Edge::bottom;
    if (c.x <= workArea.left)
        return Edge::left;
    if (c.x >= workArea.right())
        return Edge::right;
    const qreal toTop = screen.top() - c.y;
    const qreal toBottom = c.y - screen.bottom;
    const qreal toLeft = c.x - screen.left;
    const qreal toRight = screen.right() - c.x;
    const qreal vertical = std::min(toTop, toBottom);
    const qreal horizontal = std::min(toLeft, toRight);
    // Side edges win only when clearly nearer. An icon 10 from the left and 300 from the nearest
    // horizontal edge gives 20 < 300, so left. At 200 from the left, 400 is not below 300, so top
    // or bottom.
    if (2 * horizontal < vertical)
        return toLeft <= toRight ? Edge::left : Edge::right;
    return toTop <= toBottom ? Edge::top : Edge::bottom;
}

DesktopRect PanelPlacement::frame(const DesktopRect &icon, const DesktopRect &workArea, const DesktopRect &screen,
                                  bool tall, qreal chrome, qreal zoom)
{
    const qreal wanted = (tall ? PanelSize::tallHeight(workArea.height) : PanelSize::height) * zoom;
    // Caps the content so the whole frame fits between both margins: zoom 2 wants 940, and a work
    // area 800 high with no chrome allows 784.
    const qreal content = std::min(wanted, workArea.height - 2 * margin - chrome);
    const qreal height = chrome + content;
    const qreal width = PanelSize::width * zoom;

    qreal x = 0;
    qreal y = 0;
    switch (trayEdge(icon, workArea, screen)) {
    case Edge::top:
        x = icon.midX() - width / 2;
        y = icon.bottom - gap - height;
        break;
    case Edge::bottom:
        x = icon.midX() - width / 2;
        y = icon.top() + gap;
        break;
    case Edge::left:
        x = icon.right() + gap;
        y = icon.midY() - height / 2;
        break;
    case Edge::right:
        x = icon.left - gap - width;
        y = icon.midY() - height / 2;
        break;
    }
    // Inside the work area. The height always leaves both margins; on a work
    // area too narrow for the width the right margin wins.
    x = std::min(std::max(x, workArea.left + margin), workArea.right() - margin - width);
    y = std::min(std::max(y, workArea.bottom + margin), workArea.top() - margin - height);
    return {x, y, width, height};
}
