/*
 * Draws the three rock-break effects from a seed: cracks over the rock that grow with the stage, a
 * burst of seven falling shards, and a sideways wobble. Each paint restarts a SeededRandom from
 * the seed and takes its values in a fixed order, so the same seed with the same stage or progress
 * gives the same picture on every frame. The shake uses no randomness and depends only on phase.
 */
#include "Render/RockBreak.h"

#include "Render/Theme.h"
#include "SeededRandom.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {
constexpr double pi = std::numbers::pi;
} // namespace

void RockCrackOverlay::paint(QPainter &painter, const QRectF &frame) const
{
    // Stage 0 or less draws nothing. Above stage 3 no crack is added and only the line thickens:
    // at size 92, stage 1 gives 1.104 and stage 3 gives 1.84.
    if (stage <= 0)
        return;
    const qreal m = std::min(frame.width(), frame.height());
    const qreal half = m * 0.5;
    const QPointF c = frame.center();
    const qreal lineWidth = (stage * 0.004 + 0.008) * size;

    SeededRandom random(seed);
    const double a0 = random.next() * 2 * pi;
    // All three directions are drawn before any crack, about 120° apart and each turned by 0.5 ×
    // (draw − 0.5) rad, so a crack's course does not depend on how many cracks are shown.
    double angles[3];
    for (int k = 0; k < 3; ++k)
        angles[k] = a0 + k * 2 * pi / 3 + (random.next() - 0.5) * 0.5;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = Theme::ink();
    ink.setAlphaF(0.9);
    QPen pen(ink, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < std::min(stage, 3); ++k) {
        const double a = angles[k];
        const double length = half * (random.next() * 0.3 + 0.7);
        const QPointF d(std::cos(a) * length, std::sin(a) * length);
        const QPointF p(std::cos(a + pi / 2), std::sin(a + pi / 2));
        QPainterPath path(c);
        QPointF mid;
        // The crack reaches its tip in four steps, each pushed along the perpendicular p by length
        // × 0.22 × (draw − 0.5). The exact literal 0.5 lets == pick the midpoint that anchors the
        // branch.
        for (double t : {0.25, 0.5, 0.75, 1.0}) {
            const double j = length * (random.next() - 0.5) * 0.22;
            const QPointF point = c + d * t + p * j;
            path.lineTo(point);
            if (t == 0.5)
                mid = point;
        }
        // Branches start at stage 2. At stage 1 the test short-circuits and takes no draw, so the
        // main path of crack 0 stays the same when the next tap adds its branch.
        if (stage >= 2 && random.next() > 0.55) {
            const double b = a + (random.next() - 0.5) * 1.4;
            const double branch = length * (random.next() * 0.18 + 0.25);
            path.moveTo(mid);
            path.lineTo(mid + QPointF(std::cos(b), std::sin(b)) * branch);
        }
        painter.drawPath(path);
    }
    painter.restore();
}

void ShatterBurst::paint(QPainter &painter, const QRectF &frame, qreal progress) const
{
    const qreal p = std::clamp(progress, 0.0, 1.0);
    if (p >= 1)
        return; // fully faded
    const QPointF c = frame.center();
    // Every shard takes exactly six draws, so each shard gets the same values at every progress
    // and only moves, turns and shrinks.
    SeededRandom random(seed + 7);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fade is linear and multiplies any opacity already set: at p = 0.25 the shards keep 75%
    // of it.
    painter.setOpacity(painter.opacity() * (1 - p));
    QColor edge = Theme::ink();
    edge.setAlphaF(0.85);
    QPen pen(edge, size * 0.012, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    for (int i = 0; i < 7; ++i) {
        const double angle = (i / 7.0 * 2) * pi + (random.next() - 0.5) * 0.7;
        const double distance = size * (random.next() * 0.5 + 0.35) * p;
        // The radius shrinks to half by p = 1.
        const double radius = (1 - p * 0.5) * size * (random.next() * 0.08 + 0.09);
        // Shards fly out in proportion to p and drop by p² × size × 0.35, like a fall: at size 92
        // and p = 0.5 the drop is 8.05.
        const QPointF q(c.x() + std::cos(angle) * distance, c.y() + std::sin(angle) * distance + p * p * size * 0.35);
        const double spin = p * 2.5 + angle;
        QPainterPath shard;
        for (int k = 0; k < 3; ++k) {
            const double corner = spin + k * 2 * pi / 3;
            const QPointF point =
                q + QPointF(std::cos(corner), std::sin(corner)) * radius * (random.next() * 0.6 + 0.7);
            if (k == 0)
                shard.moveTo(point);
            else
                shard.lineTo(point);
        }
        shard.closeSubpath();
        painter.fillPath(shard, color);
        painter.strokePath(shard, pen);
    }
    painter.restore();
}

qreal Shake::offset(qreal phase) const
{
    // With shakes = 3 there are three full sine cycles over phase 0 to 1, zero at both ends; phase
    // 1/12 reaches the full amount.
    return amount * std::sin(2 * pi * shakes * phase);
}
