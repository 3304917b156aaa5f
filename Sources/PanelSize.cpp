#include "PanelSize.h"

#include <cmath>

qreal PanelSize::zoomFrom(const QString &value)
{
    bool ok = false;
    const double v = value.trimmed() == value ? value.toDouble(&ok) : 0;
    if (!ok || !(v >= 1.0 && v <= 4.0))
        return 1.0;
    return v;
}

qreal PanelSize::zoom()
{
    static const qreal value = zoomFrom(qEnvironmentVariable("TUMBOLT_ZOOM"));
    return value;
}

qreal PanelSize::tallHeight(qreal visibleHeight)
{
    return std::max(height, std::round(visibleHeight * 0.6666666666666666));
}

QRectF PanelSize::panelFrame(const QRectF &icon, const QRectF &visible, bool tall, qreal chrome, qreal zoom)
{
    const qreal wanted = (tall ? tallHeight(visible.height()) : height) * zoom;
    const qreal content = std::min(wanted, visible.height() - headroom - chrome);
    const qreal frameHeight = chrome + content;
    const qreal frameWidth = width * zoom;
    // With y up, the rectangle's top() is its lowest edge.
    const qreal visibleMinY = visible.top();
    qreal x = icon.center().x() - frameWidth / 2;
    x = std::max(x, visible.left() + screenMargin);
    x = std::min(x, visible.right() - frameWidth - screenMargin);
    qreal y = icon.top() - frameHeight - gapBelowIcon;
    y = std::max(y, visibleMinY + screenMargin);
    return QRectF(x, y, frameWidth, frameHeight);
}
