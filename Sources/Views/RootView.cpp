/*
 * Chooses between the onboarding screen and the home screen from AppState's onboarding flag, and
 * rebuilds the choice each time that flag changes. At most one of m_home and m_onboarding is set
 * at a time. showCurrent replaces the old screen with a new one sized to this widget, resizeEvent
 * keeps it stretched, and paintEvent fills the theme background underneath it.
 */
#include "Views/RootView.h"

#include "AppState.h"
#include "Render/Theme.h"
#include "Views/Home/HomeView.h"
#include "Views/Onboarding/OnboardingView.h"

#include <QPainter>

RootView::RootView(AppState &state, Analytics &analytics, const ScreenPresets &presets, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_presets(presets)
{
    // paintEvent fills the whole rect, so Qt need not clear the widget before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_state, &AppState::hasOnboardedChanged, this, &RootView::showCurrent);
    showCurrent();
}

void RootView::showCurrent()
{
    // A repeated signal with an unchanged flag keeps the existing screen instead of rebuilding it.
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
        screen = m_home = new HomeView(m_state, m_analytics, m_presets, this);
    else
        screen = m_onboarding = new OnboardingView(m_state, m_analytics, m_presets.draft, m_presets.blankPad, this);
    // The screens sit in no layout, so their geometry is set here by hand and again in
    // resizeEvent.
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
