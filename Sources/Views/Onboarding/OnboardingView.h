#pragma once

// The first-run flow, in two steps: the user draws their rock's outline
// around its eyes on the pad (keeping it or starting over), then chooses
// between the stock rock and the rock they drew and takes it home. Every step
// is recorded to analytics.
//
// Hosting: the root view shows it while AppState::hasOnboarded() is false.
// Showing it for the first time (or again after an explicit hide()) is the
// flow "appearing": it records "Onboarding Started", sets the current
// analytics screen and resumes at the choose step when an outline was kept
// in an earlier run. While it is on the choose step it keeps
// AppState::isChoosingRock() true; hiding it explicitly or deleting it sets
// that back to false. Hiding the whole panel window does neither.
//
// Finishing sets AppState::hasOnboarded() (saved) and then emits finished().
// Both happen inside a button's click handler: delete the view with
// deleteLater(), never directly from a slot connected to either.
//
// A host may start the drawing step with an outline already drawn, or with
// a blank pad without the guide (screenshots).

#include "Models.h"

#include <QDateTime>
#include <QWidget>

class AnimatedValue;
class Analytics;
class AppState;
class QAbstractButton;
class OutlineStep;
class RockDrawingCanvas;

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    enum class Step { drawing, choose };

    // The hint under the pad on the first attempt, and on later ones.
    static inline const QString firstHint = QStringLiteral("선을 따라 그려봐.");
    static inline const QString circleHint = QStringLiteral("표정 둘레를 한 바퀴 그려줘.");

    // `state` and `analytics` must outlive the view.
    OnboardingView(AppState &state, Analytics &analytics, std::optional<CustomRockShape> draft = std::nullopt,
                   bool blankPad = false, QWidget *parent = nullptr);
    ~OnboardingView() override;

    Step step() const { return m_step; }
    // How many times the user started the drawing over.
    int redrawCount() const { return m_redrawCount; }
    // The turn of a choose-step slot's rock now, in degrees clockwise: the
    // selected one sways between −4 and +4, the other stands still.
    qreal slotRotation(bool custom) const;

    // The panel's content size.
    QSize sizeHint() const override { return {320, 470}; }

Q_SIGNALS:
    // hasOnboarded is now true and saved; the host swaps in the home screen.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appear();
    void disappear();
    void layoutPages();
    void paintDrawingPage(QPainter &painter);
    void paintChoosePage(QPainter &painter);
    QWidget *page(Step step) const;

    void draftChanged();
    void discardDraft();
    void keepDraft();
    void clearDraft();
    void redraw();
    void select(bool custom);
    void takeRock();
    void finishOnboarding();
    void setStep(Step step, bool animated);
    void stepChanged();
    void usesCustomRockChanged();
    void updateSway();
    void swayTo(double degrees);
    void paintSlot(QPainter &painter, const QRectF &rect, bool custom) const;

    AppState &m_state;
    Analytics &m_analytics;

    Step m_step = Step::drawing;
    Step m_leavingStep = Step::drawing;
    bool m_isOnScreen = false;
    const QDateTime m_startedAt;
    QDateTime m_drawingStartedAt;
    int m_redrawCount = 0;

    QWidget *m_drawingPage = nullptr;
    QWidget *m_choosePage = nullptr;
    OutlineStep *m_outline = nullptr;
    RockDrawingCanvas *m_canvas = nullptr;
    QAbstractButton *m_stockSlot = nullptr;
    QAbstractButton *m_drawnSlot = nullptr;
    QAbstractButton *m_redrawButton = nullptr;
    QAbstractButton *m_takeButton = nullptr;

    AnimatedValue *m_stepFade = nullptr;  // 0 → 1 as the current step comes in
    AnimatedValue *m_titleFade = nullptr; // 1 while the drafted title shows
    AnimatedValue *m_sway = nullptr;      // degrees of the selected rock's sway
    AnimatedValue *m_stockSelection = nullptr;
    AnimatedValue *m_drawnSelection = nullptr;
};
