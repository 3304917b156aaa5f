/*
 * Records left-button drags as points in the last stroke of m_strokes and paints the list through
 * DrawingWishRenderer, clipped to an optional shape. A press starts a drag and records a point,
 * each move records while dragging, and a release appends an empty stroke that the next press
 * fills. Each recorded point and each release emits the whole list.
 */
#include "Views/Talk/DrawingWishCanvas.h"

#include "Render/DrawingWishRenderer.h"

#include <QMouseEvent>
#include <QPainter>

DrawingWishCanvas::DrawingWishCanvas(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DrawingWishCanvas::setStrokes(const QList<DrawingStroke> &strokes)
{
    // An identical list skips the repaint, for example when the host hands back the list it was
    // just sent.
    if (strokes == m_strokes)
        return;
    m_strokes = strokes;
    update();
}

void DrawingWishCanvas::setClipShape(const QPainterPath &shape)
{
    m_clipShape = shape;
    update();
}

void DrawingWishCanvas::record(const QPointF &location)
{
    const DrawingPoint point{location.x(), location.y()};
    // After a release the last stroke is the empty one, so the next point starts a new stroke.
    if (m_strokes.isEmpty())
        m_strokes.append(DrawingStroke{{point}});
    else
        m_strokes.last().points.append(point);
    update();
    Q_EMIT strokesChanged(m_strokes);
}

void DrawingWishCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Minimum distance 0: the press alone is a point.
    m_isDragging = true;
    record(event->position());
}

void DrawingWishCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_isDragging) {
        event->ignore();
        return;
    }
    record(event->position());
}

void DrawingWishCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_isDragging) {
        event->ignore();
        return;
    }
    m_isDragging = false;
    m_strokes.append(DrawingStroke{});
    Q_EMIT strokesChanged(m_strokes);
}

void DrawingWishCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An empty path means no clip beyond the widget's own rect.
    if (!m_clipShape.isEmpty())
        painter.setClipPath(m_clipShape);
    DrawingWishRenderer{m_strokes, false}.paint(painter, rect());
}
