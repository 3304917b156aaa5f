/*
 * Puts the content widget into a graphics scene through a proxy and scales the view by the zoom.
 * The view has no frame or scroll bars and is aligned top-left. Each resize gives the proxy and
 * the scene rect the view's size divided by the zoom, so the scaled content exactly fills the
 * view.
 */
#pragma once

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QResizeEvent>

// Shows a widget scaled by a factor, events mapped back.
class ZoomView : public QGraphicsView {
public:
    ZoomView(QWidget *content, qreal zoom, QWidget *parent)
        : QGraphicsView(parent)
        , m_zoom(zoom)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *scene = new QGraphicsScene(this);
        m_proxy = scene->addWidget(content);
        setScene(scene);
        scale(zoom, zoom);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QGraphicsView::resizeEvent(event);
        // For example, a 640×480 view at zoom 2 gives the content 320×240.
        m_proxy->resize(QSizeF(size()) / m_zoom);
        // Matching the scene rect to the proxy keeps the view from scrolling or centring.
        scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size()) / m_zoom));
    }

private:
    qreal m_zoom;
    QGraphicsProxyWidget *m_proxy = nullptr;
};
