#pragma once

// Drawn wishes: the pad the user draws a wish on, the renderer
// that draws a list of strokes (as recorded, or shrunk and centred into a
// box when a stored drawing is shown again), and an invisible key catcher
// that submits the drawing on Return.
//
// Stroke-list convention: a drag appends its points to the last stroke, and
// the end of every drag appends a new empty stroke. The list therefore
// usually ends with an empty stroke and may hold empty strokes between drawn
// ones; consumers ignore strokes without points. Points are in the pad's own
// coordinates (points, origin top left, y down).

#include "Models.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QWidget>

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

// The pad: every mouse position of a left-button drag, the press included,
// is recorded in the host's stroke list (no spacing, smoothing or limit);
// the release appends an empty stroke. The host owns the list: it reads
// strokes() and listens to strokesChanged(); setStrokes() (for example
// clearing) replaces it without a signal. Takes no keyboard focus.
class DrawingWishCanvas : public QWidget {
    Q_OBJECT

public:
    explicit DrawingWishCanvas(QWidget *parent = nullptr);

    const QList<DrawingStroke> &strokes() const { return m_strokes; }
    void setStrokes(const QList<DrawingStroke> &strokes);

    // Strokes are painted only inside this shape (pad coordinates); none
    // clips to the pad's rectangle. The composer passes its rounded frame.
    void setClipShape(const QPainterPath &shape);

Q_SIGNALS:
    // The user drew: strokes() is the new list.
    void strokesChanged(const QList<DrawingStroke> &strokes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void record(const QPointF &location);

    QList<DrawingStroke> m_strokes;
    QPainterPath m_clipShape;
    bool m_isDragging = false;
};

// Invisible: takes the keyboard focus once when it is first shown in a
// window (requestFocus() arms that again) and emits returnPressed() for
// Return and keypad Enter, which it swallows; every other key goes on to
// the parent. Mouse events pass through it to whatever lies beneath or
// above, so it can cover the pad.
class DrawingSubmitKey : public QWidget {
    Q_OBJECT

public:
    explicit DrawingSubmitKey(QWidget *parent = nullptr);

    void requestFocus();
    bool didFocus() const { return m_didFocus; }

Q_SIGNALS:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeFocusIfArmed();

    bool m_didFocus = false;
};
