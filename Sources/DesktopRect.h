#pragma once

// Geometry in the desktop's y-up orientation (origin bottom left of the
// primary screen, y growing upward), in which the placement rules for the
// panel and the idle rock are written. A type of its own, so a y-up
// rectangle can never be passed where Qt's y-down QRectF is expected;
// Platform/DesktopGeometry converts between the two.

#include <QtGlobal>

struct DesktopPoint {
    qreal x = 0;
    qreal y = 0;

    bool operator==(const DesktopPoint &) const = default;
};

struct DesktopRect {
    qreal left = 0;
    qreal bottom = 0;
    qreal width = 0;
    qreal height = 0;

    qreal right() const { return left + width; }
    qreal top() const { return bottom + height; }
    qreal midX() const { return left + width / 2; }
    qreal midY() const { return bottom + height / 2; }
    DesktopPoint centre() const { return {midX(), midY()}; }
    // Grown by dx on the left and right and dy at the bottom and top.
    DesktopRect grown(qreal dx, qreal dy) const { return {left - dx, bottom - dy, width + 2 * dx, height + 2 * dy}; }

    bool operator==(const DesktopRect &) const = default;
};
