#include "App/IdleRockView.h"

#include "AppState.h"
#include "IdleRockMotion.h"
#include "Render/RockView.h"

#include <QPainter>

IdleRockView::IdleRockView(AppState &state, IdleRockMetrics &metrics, IdleRockRoll &roll, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_metrics(metrics)
    , m_roll(roll)
    , m_appearance(state.appearance())
{
    const auto repaint = [this] { update(); };
    connect(&m_roll, &IdleRockRoll::degreesChanged, this, repaint);
    connect(&m_metrics, &IdleRockMetrics::rockSizeChanged, this, repaint);
    connect(&m_metrics, &IdleRockMetrics::paddingChanged, this, repaint);
    for (auto changed :
         {&AppState::selectedCharacterChanged, &AppState::customRockShapeChanged, &AppState::usesCustomRockChanged,
          &AppState::rockColorChanged, &AppState::rockExpressionChanged})
        connect(&m_state, changed, this, &IdleRockView::refreshAppearance);
}

void IdleRockView::refreshAppearance()
{
    RockAppearance appearance = m_state.appearance();
    if (appearance == m_appearance)
        return;
    m_appearance = std::move(appearance);
    update();
}

void IdleRockView::paintEvent(QPaintEvent *)
{
    // The translucent window's backing store is cleared before each paint,
    // so only the rock is drawn.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    // The upright sprite is cached once and turned while blitting, so a
    // spinning rock renders nothing new per frame.
    painter.rotate(m_roll.degrees());
    RockImage{m_metrics.rockSize(), m_appearance, 0.5, false, true}.paint(painter, QPointF(0, 0));
}
