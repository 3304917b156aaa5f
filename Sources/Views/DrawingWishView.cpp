/*
 * Turns stroke lists into ink paths and records new ones from the mouse. The canvas adds each
 * press and move position to its list through record() and emits strokesChanged() after every
 * change. On every repaint it hands the whole list to the renderer unfitted, clipped to an
 * optional shape. The submit key defers its focus grab to a zero-delay timer, and m_didFocus
 * limits it to one grab per arming.
 */
#include "DrawingWishView.h"

#include "Render/Theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <limits>

// MARK: DrawingWishRenderer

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
    // Infinite starting bounds let the first point set both minimum and maximum. `any` tells a
    // list with no points apart from a real box.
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
    // Example: points (10,20) and (110,70) grow by 1.4 to a box at (8.6,18.6), 102.8 by 52.8. In a
    // 50 by 50 size, k = min(0.486, 0.947, 1) = 0.486, tx ≈ 0 − 4.18 = −4.18 and ty ≈ 12.16 − 9.05
    // = 3.11.
    const QRectF box = QRectF(QPointF(minX, minY), QPointF(maxX, maxY))
                           .adjusted(-lineWidth, -lineWidth, lineWidth, lineWidth);
    // The negated comparisons also reject NaN sizes, which a plain <= 0 test would let through.
    if (!(box.width() > 0) || !(box.height() > 0))
        return std::nullopt;
    // The cap at 1 keeps small drawings at their recorded size, only centred.
    const qreal k = std::min({w / box.width(), h / box.height(), qreal(1)});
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
            // Combining with the current transform applies the fit after the translation to the
            // frame's corner.
            painter.setTransform(*transform, true);
            scale = transform->m11();
        }
    }
    // Dividing by the fit scale undoes the shrink for the pen. At k = 0.5 the pen is 2.8 drawing
    // units, which is 1.4 on screen.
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

// MARK: DrawingWishCanvas

DrawingWishCanvas::DrawingWishCanvas(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DrawingWishCanvas::setStrokes(const QList<DrawingStroke> &strokes)
{
    // An equal list causes no repaint. No signal is emitted here either way.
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
    // Only an empty list starts a stroke here. Otherwise the point joins the last stroke, which
    // after a release is the empty one appended there.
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
    // Moves with no left-button press behind them pass on to the parent.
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
    // The empty stroke makes the next press start a separate stroke. It leaves no mark, so no
    // repaint is needed.
    m_strokes.append(DrawingStroke{});
    Q_EMIT strokesChanged(m_strokes);
}

void DrawingWishCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An empty path means no clip, so strokes are clipped only by the widget itself.
    if (!m_clipShape.isEmpty())
        painter.setClipPath(m_clipShape);
    // Unfitted, so each stroke appears exactly where its points were recorded.
    DrawingWishRenderer{m_strokes, false}.paint(painter, rect());
}

// MARK: DrawingSubmitKey

DrawingSubmitKey::DrawingSubmitKey(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // Never claims a point: the pad and the composer get the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void DrawingSubmitKey::requestFocus()
{
    // Clearing the flag re-arms the grab. A hidden key is handled by showEvent() instead, once it
    // is shown.
    m_didFocus = false;
    if (isVisible())
        QTimer::singleShot(0, this, &DrawingSubmitKey::takeFocusIfArmed);
}

void DrawingSubmitKey::takeFocusIfArmed()
{
    // Without a window yet the next showing tries again.
    if (m_didFocus || !isVisible() || !window())
        return;
    m_didFocus = true;
    setFocus(Qt::OtherFocusReason);
}

void DrawingSubmitKey::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Deferred so the widget is fully shown before it asks for focus.
    if (!m_didFocus)
        QTimer::singleShot(0, this, &DrawingSubmitKey::takeFocusIfArmed);
}

void DrawingSubmitKey::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT returnPressed();
        return;
    }
    QWidget::keyPressEvent(event); // ignores it: on to the parent
}
