#pragma once

// Draws a drawn wish: its strokes as recorded on the pad, or shrunk and
// centred into a box when a stored drawing is shown again.
//
// Stroke-list convention: a drag appends its points to the last stroke, and
// the end of every drag appends a new empty stroke. The list therefore
// usually ends with an empty stroke and may hold empty strokes between drawn
// ones; consumers ignore strokes without points. Points are in the pad's own
// coordinates (points, origin top left, y down).

#include "Models.h"

#include <QList>
#include <QRectF>
#include <QTransform>

#include <optional>

class QPainter;

// Draws strokes in ink, 1.4 pt wide on screen whatever the scale, with round
// caps and joins. A stroke of one point is a path without segments and
// leaves no mark. Used by the pad (unfitted) and by the tower's wish card
// (fitted).
struct DrawingWishRenderer {
    static constexpr qreal lineWidth = 1.4;

    QList<DrawingStroke> strokes;
    bool fitted = false;

    // Paints into `frame` (the strokes' origin at its top left); fitted
    // drawings are scaled and centred into it.
    void paint(QPainter &painter, const QRectF &frame) const;

    // The transform that shrinks the drawing's box (grown by the line width
    // on every side) to fit a box of `size` and centres it; never enlarges.
    // None when there is no point at all or the size is empty: the drawing
    // is then drawn at its recorded positions.
    std::optional<QTransform> fitTransform(const QSizeF &size) const;

    // Whether some stroke holds a point.
    static bool hasContent(const QList<DrawingStroke> &strokes);
    // The strokes that hold a point, in order.
    static QList<DrawingStroke> nonEmpty(const QList<DrawingStroke> &strokes);
};
