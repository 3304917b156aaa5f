/*
 * Filters stroke lists by whether a stroke holds points, and paints strokes as antialiased ink
 * polylines. A fitted drawing goes through a transform that scales the points' box, grown by the
 * line width, down into the frame and centres it. paint takes that transform from fitTransform and
 * divides the pen width by its scale, so the line keeps its width.
 */
#include "Render/DrawingWishRenderer.h"

#include "Render/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <limits>

bool DrawingWishRenderer::hasContent(const QList<DrawingStroke> &strokes)
{
    return std::any_of(strokes.begin(), strokes.end(), [](const DrawingStroke &s) { return !s.points.isEmpty(); });
}

QList<DrawingStroke> DrawingWishRenderer::nonEmpty(const QList<DrawingStroke> &strokes)
{
    QList<DrawingStroke> out;
    for (const DrawingStroke &stroke : strokes) {
        if (!stroke.points.isEmpty())
            out.append(stroke);
    }
    return out;
}

std::optional<QTransform> DrawingWishRenderer::fitTransform(const QSizeF &size) const
{
    const qreal w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return std::nullopt;
    // Starting at ±infinity lets the first point set all four bounds.
    qreal minX = std::numeric_limits<qreal>::infinity(), minY = minX;
    qreal maxX = -minX, maxY = -minX;
    bool any = false;
    for (const DrawingStroke &stroke : strokes) {
        for (const DrawingPoint &p : stroke.points) {
            any = true;
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    if (!any)
        return std::nullopt;
    const QRectF box =
        QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).adjusted(-lineWidth, -lineWidth, lineWidth, lineWidth);
    if (!(box.width() > 0) || !(box.height() > 0))
        return std::nullopt;
    // Example: points spanning 0..200 × 0..100 grow to a 202.8 × 102.8 box, so in a 100 × 100
    // frame k = min(0.493, 0.973, 1) ≈ 0.493 and the width decides.
    const qreal k = std::min({w / box.width(), h / box.height(), qreal(1)});
    // The offset centres the scaled box and cancels its scaled left edge. In that example
    // box.left() = −1.4, so tx = (100 − 100)/2 + 1.4 · 0.493 ≈ 0.69.
    const qreal tx = (w - box.width() * k) / 2 - box.left() * k;
    const qreal ty = (h - box.height() * k) / 2 - box.top() * k;
    // p ↦ (p.x·k + tx, p.y·k + ty)
    return QTransform(k, 0, 0, k, tx, ty);
}

void DrawingWishRenderer::paint(QPainter &painter, const QRectF &frame) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());
    qreal scale = 1;
    if (fitted) {
        if (const std::optional<QTransform> transform = fitTransform(frame.size())) {
            painter.setTransform(*transform, true);
            // The transform has no turn or shear, so m11 is the uniform scale k.
            scale = transform->m11();
        }
    }
    // Dividing by the scale undoes the painter's scaling of the pen, so the stroke stays 1.4 units
    // wide in the frame's own coordinates.
    QPen pen(Theme::ink(), lineWidth / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const DrawingStroke &stroke : strokes) {
        if (stroke.points.size() < 2)
            continue; // nothing to draw: no segment
        QPainterPath path(QPointF(stroke.points.first().x, stroke.points.first().y));
        for (qsizetype i = 1; i < stroke.points.size(); ++i)
            path.lineTo(stroke.points[i].x, stroke.points[i].y);
        painter.drawPath(path);
    }
    painter.restore();
}
