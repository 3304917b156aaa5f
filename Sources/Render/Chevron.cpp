/*
 * Computes a chevron's frame and stroke width from its width, then strokes an open V inside that
 * frame. For up and left it turns the painter about the frame's centre, and it saves and restores
 * the painter around the drawing.
 */
#include "Render/Chevron.h"

#include <QPainter>
#include <QPainterPath>

Chevron::Chevron(Direction direction, qreal width)
    : m_direction(direction)
    , m_width(width)
{
}

QSizeF Chevron::size() const
{
    // A width of 9 gives a 9 × 5 frame.
    return {m_width, m_width * 5 / 9};
}

qreal Chevron::lineWidth() const
{
    // A width of 9 gives a 1.6-wide stroke; the round caps at the V's two ends reach half of that
    // past the frame.
    return m_width * 1.6 / 9;
}

void Chevron::paint(QPainter &painter, QPointF topLeft, const QColor &color) const
{
    const QSizeF box = size();
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(box.width() / 2, box.height());
    path.lineTo(box.width(), 0);

    qreal angle = 0;
    switch (m_direction) {
    case Direction::down: break;
    case Direction::up: angle = 180; break;
    case Direction::left:
        angle = 90; // clockwise on screen, where y grows downwards
        break;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = topLeft + QPointF(box.width() / 2, box.height() / 2);
    painter.translate(centre);
    painter.rotate(angle);
    // Moving back by half the frame after the turn keeps the path's centre on `centre`, whatever
    // the angle.
    painter.translate(-box.width() / 2, -box.height() / 2);
    QPen pen(color, lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
