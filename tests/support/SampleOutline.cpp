/*
 * Builds two CustomRockShape test outlines.
 */
#include "SampleOutline.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <cmath>
#include <numbers>

// Takes 48 points around (100,100) in a 200×200 box, with radii 78 and 66 scaled by r, and runs
// them through read(). It returns an empty shape unless read() classifies the drawing as a rock.
CustomRockShape sampleOutline()
{
    QList<QPointF> points;
    for (int i = 0; i < 48; ++i) {
        const double t = 2 * std::numbers::pi * i / 48;
        // r stays within 1 ± 0.17, which gives a lumpy but closed ring.
        const double r = 1 + 0.12 * std::sin(3 * t + 0.6) + 0.05 * std::sin(7 * t);
        points.append(QPointF(100 + 78 * std::cos(t) * r, 100 + 66 * std::sin(t) * r));
    }
    const RockDrawing drawing = CustomRockShape::read(points, QSizeF(200, 200));
    return drawing.kind == RockDrawing::Case::rock ? drawing.shape : CustomRockShape{};
}

CustomRockShape twiceRoundOutline()
{
    CustomRockShape shape;
    constexpr int count = 96;
    for (int i = 0; i < count; ++i) {
        // t reaches 4π, so the points wind twice around (0.5, 0.52) as the radius grows from 0.34
        // toward 0.42. They are stored directly, without read().
        const double t = 4 * std::numbers::pi * i / count;
        const double r = 0.34 + 0.08 * i / count;
        shape.points.append({0.5 + r * std::cos(t), 0.52 + r * 0.9 * std::sin(t)});
    }
    return shape;
}
