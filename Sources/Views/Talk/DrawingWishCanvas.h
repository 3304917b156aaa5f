#pragma once

// The pad the user draws a wish on, in the composer. Strokes follow the
// convention of DrawingWishRenderer (Render/DrawingWishRenderer.h).

#include "Models.h"

#include <QList>
#include <QPainterPath>
#include <QWidget>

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
