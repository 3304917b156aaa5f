#pragma once

// The panel's dimensions and where it goes on screen. Geometry here is in the
// desktop's y-up orientation (origin bottom left), as the placement rules are
// written; the tray code converts to Qt's y-down once.

#include <QRectF>
#include <QString>

#include <optional>

struct PanelSize {
    static constexpr qreal width = 320;
    static constexpr qreal height = 470;
    static constexpr qreal screenMargin = 8;
    static constexpr qreal gapBelowIcon = 8;
    static constexpr qreal headroom = 16;

    // TUMBOLT_ZOOM when it is a number from 1 to 4, else 1; read once.
    static qreal zoom();
    static qreal zoomFrom(const QString &value);

    // The tall content height for a screen: two thirds of its visible
    // height, at least the normal height.
    static qreal tallHeight(qreal visibleHeight);

    // The panel's frame right under the tray icon, kept on the screen's
    // visible frame. `icon` and `visible` are y-up; `chrome` is any title
    // strip above the content (0 for a frameless panel).
    static QRectF panelFrame(const QRectF &icon, const QRectF &visible, bool tall, qreal chrome, qreal zoom);
};
