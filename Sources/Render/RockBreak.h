#pragma once

// The look of breaking a rock: cracks that grow with each tap, the burst of
// shards, and the wobble after a tap. Each derives its randomness from the
// wish's seed, so a rock always cracks and bursts the same way.

#include <QColor>
#include <QRectF>

class QPainter;

struct RockCrackOverlay {
    int stage = 0;     // taps so far
    double seed = 0.5; // the wish's seed
    qreal size = 92;   // the rock's size

    // Draws in `frame` (the rock's square); the caller clips to the rock.
    void paint(QPainter &painter, const QRectF &frame) const;
};

struct ShatterBurst {
    qreal size = 92;
    QColor color;
    double seed = 0.5;

    // Draws the shards at `progress` (0: at the rock, 1: flown, fallen and
    // faded) in `frame`, a square twice the rock's size centred on it.
    void paint(QPainter &painter, const QRectF &frame, qreal progress) const;
};

// Three back-and-forth wobbles of constant width: the sideways offset at a
// phase from 0 to 1.
struct Shake {
    qreal amount = 0;
    qreal shakes = 3;

    qreal offset(qreal phase) const;
};
