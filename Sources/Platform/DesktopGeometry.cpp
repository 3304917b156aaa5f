/*
 * Flips points and rectangles between y-down screen and y-up desktop coordinates about one height,
 * the primary screen's by default.
 */
#include "Platform/DesktopGeometry.h"

#include <QGuiApplication>
#include <QScreen>

qreal DesktopGeometry::referenceHeight()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 0;
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

QPointF DesktopGeometry::toYUp(const QPointF &point, qreal height)
{
    return QPointF(point.x(), height - point.y());
}

QPointF DesktopGeometry::toYDown(const QPointF &point, qreal height)
{
    // Same as toYUp, because the flip is its own inverse.
    return QPointF(point.x(), height - point.y());
}

DesktopRect DesktopGeometry::toDesktop(const QRectF &rect, qreal height)
{
    // With height 1080, a 30-high strip at y 0 becomes bottom 1050, top 1080.
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF DesktopGeometry::toScreen(const DesktopRect &rect, qreal height)
{
    return QRectF(rect.left, height - rect.top(), rect.width, rect.height);
}
