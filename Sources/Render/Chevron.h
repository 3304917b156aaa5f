#pragma once

#include "Render/Theme.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>

class QPainter;

// A V-shaped arrow in a w × (w · 5/9) frame, stroked with round ends. Turned
// about the frame's centre for up and left; the frame itself does not turn,
// so a left chevron overhangs it above and below.
class Chevron {
public:
    enum class Direction { down, up, left };

    Chevron(Direction direction, qreal width);

    Direction direction() const { return m_direction; }
    qreal width() const { return m_width; }
    QSizeF size() const;
    qreal lineWidth() const;

    void paint(QPainter &painter, QPointF topLeft, const QColor &color = Theme::inkSoft()) const;

private:
    Direction m_direction;
    qreal m_width;
};
