#include "RootView.h"

#include "AppState.h"
#include "HomeView.h"
#include "OnboardingView.h"
#include "PanelSize.h"
#include "Render/Theme.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QVBoxLayout>

RootView::RootView(AppState &state, Analytics &analytics, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_state, &AppState::hasOnboardedChanged, this, &RootView::showCurrent);
    showCurrent();
}

void RootView::showCurrent()
{
    const bool onboarded = m_state.hasOnboarded();
    if (onboarded && m_home)
        return;
    if (!onboarded && m_onboarding)
        return;
    // The outgoing screen may be the sender of this very change: delete it
    // once its handlers have returned.
    if (m_home) {
        m_home->hide();
        m_home->deleteLater();
        m_home = nullptr;
    }
    if (m_onboarding) {
        m_onboarding->hide();
        m_onboarding->deleteLater();
        m_onboarding = nullptr;
    }
    QWidget *screen = nullptr;
    if (onboarded)
        screen = m_home = new HomeView(m_state, m_analytics, this);
    else
        screen = m_onboarding = new OnboardingView(m_state, m_analytics, this);
    screen->setGeometry(rect());
    screen->show();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *screen : {static_cast<QWidget *>(m_home), static_cast<QWidget *>(m_onboarding)})
        if (screen)
            screen->setGeometry(rect());
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::bg());
}

namespace {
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
        m_proxy->resize(QSizeF(size()) / m_zoom);
        scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size()) / m_zoom));
    }

private:
    qreal m_zoom;
    QGraphicsProxyWidget *m_proxy = nullptr;
};
} // namespace

ZoomedRoot::ZoomedRoot(AppState &state, Analytics &analytics, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new RootView(state, analytics);
    const qreal zoom = PanelSize::zoom();
    if (zoom == 1.0)
        layout->addWidget(m_root);
    else
        layout->addWidget(new ZoomView(m_root, zoom, this));
}
