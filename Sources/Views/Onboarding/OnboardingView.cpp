/*
 * Runs a two-step onboarding: the user draws a rock outline, then picks between a stock rock and
 * the drawn one and takes it. Two stacked page widgets hold the steps. setStep cross-fades them
 * with opacity effects driven by m_stepFade and hides the other page once the fade settles.
 * eventFilter takes over both pages' paint events, so this view draws the titles and the slot
 * rocks, scaled and swayed by animated values that trigger repaints. Choices are written to
 * AppState, whose usesCustomRock signal drives the selection animations, and each step and action
 * sends an analytics event.
 */
#include "Views/Onboarding/OnboardingView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Clock.h"
#include "Render/Animation.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/Controls/OutlineStep.h"
#include "Views/Controls/PaintedButton.h"
#include "Views/Controls/RockDrawingCanvas.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <functional>

namespace {

// Layout, in points.
constexpr qreal sidePadding = 24;
constexpr qreal topPadding = 36;
constexpr qreal titleHeight = 30;
constexpr qreal bottomPadding = 16;
// Drawing step.
constexpr qreal titleToPad = 16;
// Height of the outline step's row under the pad, passed to OutlineStep.
constexpr qreal draftRowHeight = 46;
// Choose step.
constexpr qreal subtitleGap = 2;
constexpr qreal subtitleHeight = 16;
constexpr qreal headerToSlots = 16;
// Two slots 138 wide with 2 between span 278 and are centred in the width; the rock painted inside
// each is 128.
constexpr qreal slotWidth = 138;
constexpr qreal slotHeight = 154;
constexpr qreal slotSpacing = 2;
constexpr qreal slotRock = 128;
constexpr qreal slotToButton = 8;
// A fully selected rock is painted 12% larger.
constexpr qreal selectedScale = 1.12;
// Tilt amplitude: the selected rock swings between +4 and −4 degrees.
constexpr qreal swayDegrees = 4;

const QString drawTitle = QStringLiteral("돌 모양을 그려줘.");
const QString draftTitle = QStringLiteral("오. 너 닮은 돌.");
const QString chooseTitle = QStringLiteral("누구를 키울래?");
const QString chooseSubtitle = QStringLiteral("언제든 바꿀 수 있어.");
const QString stockLabel = QStringLiteral("기본 돌");
const QString drawnLabel = QStringLiteral("내가 그린 돌");
// The choose page's redraw button uses the same label as the outline step's discard button.
const QString redrawLabel = OutlineStep::discardLabel;
const QString takeSuffix = QStringLiteral(" 데려갈래");

const Animation stepAnimation = Animation::spring(0.35, 0.82);
const Animation selectionAnimation = Animation::spring(0.32, 0.76);

qreal unitClamped(double value)
{
    // Animated values are clamped before being used as opacities.
    return std::clamp(value, 0.0, 1.0);
}

QString rockType(bool custom)
{
    return custom ? QStringLiteral("custom") : QStringLiteral("default");
}

// Whole seconds since `start`, truncated toward zero.
qint64 secondsSince(const QDateTime &start)
{
    // Integer division truncates, so 2999 ms gives 2; a start later than now gives zero or a
    // negative count.
    return start.msecsTo(Clock::now()) / 1000;
}

void drawText(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color, const QString &text,
              qreal opacity = 1)
{
    // Skips drawing at zero or negative opacity, so a faded-out title costs nothing.
    if (opacity <= 0)
        return;
    painter.save();
    // Multiplies the painter's current opacity; save and restore keep the font, pen and opacity
    // from leaking to later drawing.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

QGraphicsOpacityEffect *fadeEffect(QWidget *widget)
{
    // Reuses an opacity effect already on the widget, so repeated fades do not stack effects; a
    // new effect is owned by the widget once set.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

} // namespace

OnboardingView::OnboardingView(AppState &state, Analytics &analytics, std::optional<CustomRockShape> draft,
                               bool blankPad, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_startedAt(Clock::now())
    , m_drawingStartedAt(m_startedAt)
{
    m_drawingPage = new QWidget(this);
    m_choosePage = new QWidget(this);
    // Both pages' paint events are filtered so that this view paints them.
    m_drawingPage->installEventFilter(this);
    m_choosePage->installEventFilter(this);
    // The flow starts on the drawing step.
    m_choosePage->hide();

    // A fade value of 1 means no step transition is in progress.
    m_stepFade = new AnimatedValue(1, this);
    m_titleFade = new AnimatedValue(0, this);
    m_sway = new AnimatedValue(swayDegrees, this);
    // Selection values start at the current choice, without animation.
    m_stockSelection = new AnimatedValue(m_state.usesCustomRock() ? 0 : 1, this);
    m_drawnSelection = new AnimatedValue(m_state.usesCustomRock() ? 1 : 0, this);

    // Drawing step.
    m_outline = new OutlineStep(draftRowHeight, m_drawingPage);
    m_canvas = m_outline->canvas();
    // A blank pad hides the outline guide from the first attempt.
    m_canvas->setShowsOutline(!blankPad);
    m_canvas->setDraft(draft);
    // Hint: the accepted hint for a supplied draft, the circle hint for a blank pad, otherwise the
    // first hint.
    m_canvas->setHint(draft ? RockDrawingCanvas::acceptedHint : blankPad ? circleHint : firstHint);
    // With a supplied draft, the draft title shows at once instead of fading in.
    m_titleFade->setValue(draft ? 1 : 0);
    m_outline->settleRow();

    // Choose step. The slots are hit areas; the page paints their rocks so
    // that a grown, tilted rock is not cut off at the slot's edge.
    m_stockSlot = new PaintedButton(stockLabel, {}, m_choosePage);
    m_drawnSlot = new PaintedButton(drawnLabel, {}, m_choosePage);
    m_redrawButton = new PaintedButton(
        redrawLabel,
        [](QPainter &painter, const QAbstractButton &button) {
            Theme::paintSecondaryButton(painter, QRectF(button.rect()).adjusted(0.6, 0.6, -0.6, -0.6), button.text());
        },
        m_choosePage);
    m_takeButton = new PaintedButton(
        QString(),
        [](QPainter &painter, const QAbstractButton &button) {
            Theme::paintPrimaryButton(painter, button.rect(), button.text());
        },
        m_choosePage);
    // Called once by hand to set the take button's text and aim the selections at the current
    // choice.
    usesCustomRockChanged();

    connect(m_canvas, &RockDrawingCanvas::draftChanged, this, &OnboardingView::draftChanged);
    connect(m_outline->discardButton(), &QAbstractButton::clicked, this, &OnboardingView::discardDraft);
    connect(m_outline->keepButton(), &QAbstractButton::clicked, this, &OnboardingView::keepDraft);
    connect(m_stockSlot, &QAbstractButton::clicked, this, [this] { select(false); });
    connect(m_drawnSlot, &QAbstractButton::clicked, this, [this] { select(true); });
    connect(m_redrawButton, &QAbstractButton::clicked, this, &OnboardingView::redraw);
    connect(m_takeButton, &QAbstractButton::clicked, this, &OnboardingView::takeRock);

    connect(m_titleFade, &AnimatedValue::valueChanged, m_drawingPage, qOverload<>(&QWidget::update));
    for (AnimatedValue *value : {m_sway, m_stockSelection, m_drawnSelection})
        connect(value, &AnimatedValue::valueChanged, m_choosePage, qOverload<>(&QWidget::update));
    // One value drives both pages: the incoming page's opacity is the value and the outgoing
    // page's is 1 − value. Pages without an opacity effect, as after settling, are left alone.
    connect(m_stepFade, &AnimatedValue::valueChanged, this, [this](double value) {
        if (QGraphicsOpacityEffect *effect = qobject_cast<QGraphicsOpacityEffect *>(page(m_step)->graphicsEffect()))
            effect->setOpacity(unitClamped(value));
        if (QGraphicsOpacityEffect *effect =
                qobject_cast<QGraphicsOpacityEffect *>(page(m_leavingStep)->graphicsEffect()))
            effect->setOpacity(unitClamped(1 - value));
    });

    // A change of choice from anywhere re-aims the selection animations and the take button's
    // text.
    connect(&m_state, &AppState::usesCustomRockChanged, this, &OnboardingView::usesCustomRockChanged);
    connect(&m_state, &AppState::customRockShapeChanged, m_choosePage, qOverload<>(&QWidget::update));

    layoutPages();
}

OnboardingView::~OnboardingView()
{
    // Destruction while on screen clears the choosing flag that appear or stepChanged may have
    // set.
    if (m_isOnScreen && m_state.isChoosingRock())
        m_state.setChoosingRock(false);
}

QWidget *OnboardingView::page(Step step) const
{
    // Any step other than drawing maps to the choose page.
    return step == Step::drawing ? m_drawingPage : m_choosePage;
}

// MARK: Appearing

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first show, or a show after disappear, starts the flow again with an Onboarding Started
    // event; every show re-evaluates the sway.
    if (!m_isOnScreen)
        appear();
    updateSway();
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only an explicit hide of this view is the flow going away; the panel
    // window closing merely pauses it.
    if (m_isOnScreen && isHidden())
        disappear();
    // Pins the sway at its current angle, halting its loop.
    m_sway->setValue(m_sway->value());
}

void OnboardingView::appear()
{
    m_isOnScreen = true;
    m_analytics.setCurrentScreen(QStringLiteral("onboarding"));
    // resumed is true when a custom shape already exists in the state.
    m_analytics.track(QStringLiteral("Onboarding Started"),
                      {{QStringLiteral("resumed"), m_state.customRockShape().has_value()}});
    // An outline kept in an earlier run: straight on to choosing.
    if (m_step == Step::drawing && !m_canvas->draft() && m_state.customRockShape()) {
        // The values are set outright after the state change, so the drawn rock appears selected
        // at once.
        m_state.setUsesCustomRock(true);
        setStep(Step::choose, false);
        m_stockSelection->setValue(0);
        m_drawnSelection->setValue(1);
    }
    // Keeps the state's choosing flag equal to being on the choose step.
    if (m_state.isChoosingRock() != (m_step == Step::choose))
        m_state.setChoosingRock(m_step == Step::choose);
}

void OnboardingView::disappear()
{
    // Clears the flag so the state no longer reports choosing once the flow leaves.
    m_isOnScreen = false;
    if (m_state.isChoosingRock())
        m_state.setChoosingRock(false);
}

// MARK: Layout and painting

void OnboardingView::resizeEvent(QResizeEvent *)
{
    layoutPages();
}

void OnboardingView::layoutPages()
{
    const qreal w = width();
    const qreal h = height();
    m_drawingPage->setGeometry(rect());
    m_choosePage->setGeometry(rect());

    // The pad starts below the title: 36 + 30 + 16 = 82.
    const int padTop = int(topPadding + titleHeight + titleToPad);
    m_outline->setGeometry(0, padTop, int(w), std::max(0, int(h) - padTop));

    // Slots start below the title and subtitle: 36 + 30 + 2 + 16 + 16 = 100.
    const qreal slotTop = topPadding + titleHeight + subtitleGap + subtitleHeight + headerToSlots;
    // A 320-wide view gives rowLeft (320 − 278) / 2 = 21.
    const qreal rowLeft = std::round((w - (2 * slotWidth + slotSpacing)) / 2);
    m_stockSlot->setGeometry(QRectF(rowLeft, slotTop, slotWidth, slotHeight).toRect());
    m_drawnSlot->setGeometry(QRectF(rowLeft + slotWidth + slotSpacing, slotTop, slotWidth, slotHeight).toRect());
    const QSizeF redrawSize = Theme::secondaryButtonSize(redrawLabel);
    const qreal drawnCentre = rowLeft + slotWidth + slotSpacing + slotWidth / 2;
    // Centred under the drawn slot (centre x 230 at width 320) and placed 8 below it, at y 100 +
    // 154 + 8 = 262.
    m_redrawButton->setGeometry(QRectF(std::round(drawnCentre - redrawSize.width() / 2),
                                       slotTop + slotHeight + slotToButton, std::ceil(redrawSize.width()),
                                       std::ceil(redrawSize.height()))
                                    .toRect());
    const qreal takeHeight = std::ceil(Theme::primaryButtonHeight());
    // The take button spans the width less 24 on each side and sits 16 above the bottom.
    m_takeButton->setGeometry(
        QRectF(sidePadding, h - bottomPadding - takeHeight, w - 2 * sidePadding, takeHeight).toRect());
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bg());
}

bool OnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && (watched == m_drawingPage || watched == m_choosePage)) {
        QPainter painter(static_cast<QWidget *>(watched));
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        if (watched == m_drawingPage)
            paintDrawingPage(painter);
        else
            paintChoosePage(painter);
        // Painting happens during the page's own paint event, which Qt permits; returning true
        // stops the page's default handling.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingView::paintDrawingPage(QPainter &painter)
{
    const QRectF title(sidePadding, topPadding, width() - 2 * sidePadding, titleHeight);
    const qreal drafted = unitClamped(m_titleFade->value());
    // Both titles share one rect and cross-fade: at 0.5 each is drawn at half opacity.
    drawText(painter, title, Theme::title(), Theme::ink(), drawTitle, 1 - drafted);
    drawText(painter, title, Theme::title(), Theme::ink(), draftTitle, drafted);
}

void OnboardingView::paintChoosePage(QPainter &painter)
{
    const QRectF title(sidePadding, topPadding, width() - 2 * sidePadding, titleHeight);
    drawText(painter, title, Theme::title(), Theme::ink(), chooseTitle);
    const QRectF subtitle(sidePadding, title.bottom() + subtitleGap, title.width(), subtitleHeight);
    drawText(painter, subtitle, Theme::caption(), Theme::inkSoft(), chooseSubtitle);
    // Slot geometries are in the choose page's coordinates, which are the ones this painter uses.
    paintSlot(painter, m_stockSlot->geometry(), false);
    paintSlot(painter, m_drawnSlot->geometry(), true);
}

qreal OnboardingView::slotRotation(bool custom) const
{
    // The sway is scaled by selection, so an unselected rock stays upright; selection 0.5 with
    // sway 4 tilts 2 degrees.
    return (custom ? m_drawnSelection : m_stockSelection)->value() * m_sway->value();
}

void OnboardingView::paintSlot(QPainter &painter, const QRectF &rect, bool custom) const
{
    const double selected = (custom ? m_drawnSelection : m_stockSelection)->value();
    // Scale goes from 1 to 1.12 (selection 0.5 gives 1.06), and opacity from 0.5 to 1.
    const qreal scale = 1 + (selectedScale - 1) * selected;
    painter.save();
    painter.setOpacity(0.5 + 0.5 * unitClamped(selected));
    // Translating to the slot centre before scaling and rotating makes the rock grow and tilt
    // about that centre.
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.rotate(slotRotation(custom));
    const QRectF frame(-slotRock / 2, -slotRock / 2, slotRock, slotRock);
    if (!custom) {
        RockImage{slotRock,
                  {TumboltCharacter::tomong, RockColor::original, RockExpression::none, std::nullopt},
                  0.5,
                  false,
                  true}
            .paintDirect(painter, frame);
    } else if (const std::optional<CustomRockShape> &shape = m_state.customRockShape()) {
        CustomRockView{*shape, RockColor::original, true, true}.paint(painter, frame);
    }
    painter.restore();
}

// MARK: Steps

void OnboardingView::setStep(Step step, bool animated)
{
    // Going to the current step is a no-op and records nothing.
    if (step == m_step)
        return;
    // A fade still running is taken over where it stands.
    const double start = m_stepFade->isAnimating() ? 1 - unitClamped(m_stepFade->value()) : 0;
    m_leavingStep = m_step;
    m_step = step;
    QWidget *incoming = page(m_step);
    QWidget *outgoing = page(m_leavingStep);
    incoming->setEnabled(true);
    // The outgoing page takes no input while it fades.
    outgoing->setEnabled(false);
    incoming->show();
    // Raised so the incoming page is on top during the fade.
    incoming->raise();

    // Reads m_step when it runs, so a settle arriving after another setStep tidies up for the
    // newer step. It hides the other page, re-enables it and removes both effects.
    auto settle = [this] {
        QWidget *current = page(m_step);
        QWidget *other = page(m_step == Step::drawing ? Step::choose : Step::drawing);
        other->hide();
        other->setEnabled(true);
        current->setGraphicsEffect(nullptr);
        other->setGraphicsEffect(nullptr);
    };
    if (animated) {
        fadeEffect(incoming)->setOpacity(start);
        fadeEffect(outgoing)->setOpacity(1 - start);
        m_stepFade->setValue(start);
        // settle runs when the fade reaches 1.
        m_stepFade->animateTo(1, stepAnimation, settle);
    } else {
        m_stepFade->setValue(1);
        settle();
    }
    stepChanged();
}

void OnboardingView::stepChanged()
{
    m_analytics.track(
        QStringLiteral("Onboarding Step Viewed"),
        {{QStringLiteral("step"), m_step == Step::drawing ? QStringLiteral("draw") : QStringLiteral("choose")},
         {QStringLiteral("redraw_count"), m_redrawCount},
         {QStringLiteral("seconds_since_start"), secondsSince(m_startedAt)}});
    // Keeps the state's choosing flag equal to being on the choose step.
    if (m_state.isChoosingRock() != (m_step == Step::choose))
        m_state.setChoosingRock(m_step == Step::choose);
    updateSway();
}

void OnboardingView::draftChanged()
{
    // The outline step fades its own row.
    const bool drafted = m_canvas->draft().has_value();
    // The title cross-fades to the draft title while a draft exists and back when it is cleared.
    m_titleFade->animateTo(drafted ? 1 : 0, Animation::easeInOut(0.25));
}

void OnboardingView::discardDraft()
{
    // Discards and redraws from the choose page share one count.
    ++m_redrawCount;
    QJsonObject properties{{QStringLiteral("context"), QStringLiteral("onboarding")},
                           {QStringLiteral("from"), QStringLiteral("draw")},
                           {QStringLiteral("redraw_count"), m_redrawCount},
                           {QStringLiteral("seconds_spent"), secondsSince(m_drawingStartedAt)}};
    // When a draft existed, its point count is reported.
    if (const std::optional<CustomRockShape> &draft = m_canvas->draft())
        properties.insert(QStringLiteral("discarded_point_count"), draft->points.size());
    m_analytics.track(QStringLiteral("Rock Drawing Restarted"), properties);
    m_drawingStartedAt = Clock::now();
    clearDraft();
}

void OnboardingView::keepDraft()
{
    const std::optional<CustomRockShape> draft = m_canvas->draft();
    // With no draft there is nothing to keep.
    if (!draft)
        return;
    m_analytics.track(QStringLiteral("Rock Drawing Completed"),
                      {{QStringLiteral("context"), QStringLiteral("onboarding")},
                       {QStringLiteral("point_count"), draft->points.size()},
                       {QStringLiteral("seconds_spent"), secondsSince(m_drawingStartedAt)},
                       {QStringLiteral("redraw_count"), m_redrawCount},
                       {QStringLiteral("had_outline_guide"), m_canvas->showsOutline()}});
    // The state is written before the step changes, so the choose page paints the new shape.
    m_state.setCustomRockShape(draft);
    m_state.setUsesCustomRock(true);
    clearDraft();
    setStep(Step::choose, true);
    // Synced after the shape and choice are stored.
    m_state.syncAnalyticsProfile();
}

void OnboardingView::clearDraft()
{
    // The guide helps only the very first attempt; later ones ask the user
    // to circle the face instead.
    m_canvas->setDraft(std::nullopt);
    m_canvas->setShowsOutline(false);
    m_canvas->setHint(circleHint);
}

void OnboardingView::redraw()
{
    ++m_redrawCount;
    m_drawingStartedAt = Clock::now();
    m_analytics.track(QStringLiteral("Rock Drawing Restarted"),
                      {{QStringLiteral("context"), QStringLiteral("onboarding")},
                       {QStringLiteral("from"), QStringLiteral("choose")},
                       {QStringLiteral("redraw_count"), m_redrawCount}});
    clearDraft();
    // Returning to drawing with the guide off and the circle hint.
    setStep(Step::drawing, true);
}

void OnboardingView::select(bool custom)
{
    // Picking the rock already chosen sends nothing.
    if (m_state.usesCustomRock() == custom)
        return;
    m_analytics.track(QStringLiteral("Onboarding Rock Selected"), {{QStringLiteral("rock_type"), rockType(custom)}});
    m_state.setUsesCustomRock(custom);
}

void OnboardingView::usesCustomRockChanged()
{
    const bool custom = m_state.usesCustomRock();
    m_stockSelection->animateTo(custom ? 0 : 1, selectionAnimation);
    m_drawnSelection->animateTo(custom ? 1 : 0, selectionAnimation);
    // The take button names the chosen rock.
    m_takeButton->setText((custom ? drawnLabel : stockLabel) + takeSuffix);
    m_takeButton->update();
}

void OnboardingView::takeRock()
{
    m_state.setSelectedCharacter(TumboltCharacter::tomong);
    finishOnboarding();
}

void OnboardingView::finishOnboarding()
{
    m_analytics.track(QStringLiteral("Onboarding Completed"),
                      {{QStringLiteral("rock_type"), rockType(m_state.usesCustomRock())},
                       {QStringLiteral("redraw_count"), m_redrawCount},
                       {QStringLiteral("seconds_spent"), secondsSince(m_startedAt)}});
    // The host may answer hasOnboarded by removing this view: touch nothing
    // of it afterwards unless it is still there.
    QPointer<OnboardingView> self(this);
    // The state reference is copied to a local so these calls do not go through this object.
    AppState &state = m_state;
    state.setHasOnboarded(true);
    state.syncAnalyticsProfile();
    if (self)
        Q_EMIT self->finished();
}

// MARK: Sway

void OnboardingView::updateSway()
{
    // The selected rock sways back and forth for as long as it can be seen.
    const bool sways = isVisible() && m_step == Step::choose;
    if (sways && !m_sway->isAnimating())
        swayTo(m_sway->value() > 0 ? -swayDegrees : swayDegrees);
    else if (!sways && m_sway->isAnimating())
        m_sway->setValue(m_sway->value());
}

void OnboardingView::swayTo(double degrees)
{
    // Each completed 1.4 s swing schedules the reverse one, looping between ±4° until the value is
    // pinned.
    m_sway->animateTo(degrees, Animation::easeInOut(1.4), [this, degrees] { swayTo(-degrees); });
}
