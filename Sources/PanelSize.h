#pragma once

// The panel's dimensions; PanelPlacement says where it goes.

#include <QString>
#include <QtGlobal>

struct PanelSize {
    static constexpr qreal width = 320;
    static constexpr qreal height = 470;

    // TUMBOLT_ZOOM when it is a number from 1 to 4, else 1; read once.
    static qreal zoom();
    static qreal zoomFrom(const QString &value);

    // The tall content height for a screen: two thirds of its visible
    // height, at least the normal height.
    static qreal tallHeight(qreal visibleHeight);
};
