#pragma once

// The panel's content: a root that scales everything by the panel zoom and
// shows the first-run flow until the user has onboarded, then the home
// screen.

#include "Views/ScreenPresets.h"

#include <QWidget>

class AppState;
class Analytics;
class HomeView;
class OnboardingView;

class RootView : public QWidget {
    Q_OBJECT
public:
    // `state` and `analytics` must outlive the view; the presets go on to
    // the screens.
    RootView(AppState &state, Analytics &analytics, const ScreenPresets &presets = {}, QWidget *parent = nullptr);

    HomeView *homeView() const { return m_home; }
    OnboardingView *onboardingView() const { return m_onboarding; }

    QSize sizeHint() const override { return {320, 470}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Onboarding until the user has onboarded, the home screen after.
    void showCurrent();

    AppState &m_state;
    Analytics &m_analytics;
    const ScreenPresets m_presets;
    HomeView *m_home = nullptr;
    OnboardingView *m_onboarding = nullptr;
};
