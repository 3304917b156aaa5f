/*
 * Drives OnboardingView through synthesised mouse strokes and button clicks: drawing, redrawing,
 * keeping an outline, choosing a rock and finishing. The fixture owns a temporary data home, a
 * fixed clock that later() moves forward, and an Analytics instance whose queue is compared from a
 * mark onwards. makeView stops the animation timers, so only animate() moves animations. Tests
 * check the view's step, the canvas hint, the guide and draft, the AppState flags, the data saved
 * for the next launch and the exact list of analytics events with their properties.
 */
#include "Views/Onboarding/OnboardingView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Render/Animation.h"
#include "Views/Controls/RockDrawingCanvas.h"

#include "FixedClock.h"
#include "QtTestApplication.h"
#include "SampleOutline.h"
#include "TemporaryDataHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

using Step = OnboardingView::Step;

// Sends the event synchronously with a matching global position, so the widget has handled it when
// the call returns.
void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// One stroke on the pad: press, moves, release.
void drag(QWidget *pad, const QList<QPointF> &points)
{
    // The moves carry the left button in buttons() so the canvas sees them as part of a drag.
    send(pad, QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
    for (qsizetype i = 1; i < points.size(); ++i)
        send(pad, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
    send(pad, QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
}

// Unlike a plain ring, this yields count + 1 points; the last one, at 2π, lands back on the first
// so the stroke closes.
QList<QPointF> loop(QPointF centre, qreal rx, qreal ry, int count = 80)
{
    QList<QPointF> points;
    for (int i = 0; i <= count; ++i) {
        const qreal t = 2 * std::numbers::pi * i / count;
        points.append(centre + QPointF(rx * std::cos(t), ry * std::sin(t)));
    }
    return points;
}

// A loop around the eyes that the pad accepts, and one it rejects.
QList<QPointF> roundLoop(qreal size = 90)
{
    // Radii 90 by 81 around the pad centre give a loop the pad accepts; thinLoop's 20 by 90 is
    // rejected.
    return loop({112, 112}, size, size * 0.9);
}
QList<QPointF> thinLoop()
{
    return loop({112, 112}, 20, 90);
}

// properties must match exactly for the listed keys only; other keys in the event are not checked.
struct Expected {
    QString event;
    QJsonObject properties;  // must be present with these values
    QStringList absent = {}; // must not be present
};

} // namespace

class OnboardingViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        // The mark skips whatever start() itself queued, so expectEvents sees only what the test
        // causes.
        analytics.start();
        mark = analytics.queue().size();
    }

    std::unique_ptr<AppState> makeState()
    {
        auto state = std::make_unique<AppState>();
        state->setAnalytics(&analytics);
        return state;
    }

    // A view whose animations run only when the test advances them.
    std::unique_ptr<OnboardingView> makeView(AppState &state, std::optional<CustomRockShape> draft = std::nullopt,
                                             bool blankPad = false)
    {
        auto view = std::make_unique<OnboardingView>(state, analytics, std::move(draft), blankPad);
        view->resize(320, 470);
        // With frame timers off, animate() alone advances the animations, which makes rotations
        // repeatable.
        for (AnimatedValue *value : view->findChildren<AnimatedValue *>())
            value->setFrameTimerEnabled(false);
        return view;
    }

    static void show(OnboardingView &view)
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    static void animate(QWidget &view, double seconds)
    {
        const QList<AnimatedValue *> values = view.findChildren<AnimatedValue *>();
        // Steps of 1/120 s; the 1e-9 keeps rounding error from adding a step, so 1.4 s is exactly
        // 168 steps.
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 120) {
            for (AnimatedValue *value : values)
                value->step(1.0 / 120);
        }
    }

    static RockDrawingCanvas *pad(QWidget &view) { return view.findChild<RockDrawingCanvas *>(); }

    // The button labelled `text` that can be clicked now.
    static QAbstractButton *button(QWidget &view, const QString &text)
    {
        // Several buttons can share a label across steps; only one that is visible within the view
        // and enabled counts.
        for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>()) {
            if (candidate->text() == text && candidate->isVisibleTo(&view) && candidate->isEnabled())
                return candidate;
        }
        return nullptr;
    }

    static bool click(QWidget &view, const QString &text)
    {
        QAbstractButton *target = button(view, text);
        if (!target)
            return false;
        QTest::mouseClick(target, Qt::LeftButton);
        return true;
    }

    // seconds_spent and seconds_since_start come from this clock, so only later() moves them
    // forward.
    void later(int seconds) { clock.set(clock.now().addSecs(seconds)); }

    QList<QJsonObject> events() const { return analytics.queue().mid(mark); }

    // First the event names must match in order and in number; only then are each event's
    // properties and absent keys checked.
    void expectEvents(const QList<Expected> &expected) const
    {
        const QList<QJsonObject> actual = events();
        QStringList names;
        for (const QJsonObject &record : actual)
            names.append(record.value("event").toString());
        QStringList wanted;
        for (const Expected &e : expected)
            wanted.append(e.event);
        ASSERT_EQ(names, wanted);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(wanted[i].toStdString());
            const QJsonObject properties = actual[i].value("properties").toObject();
            for (auto it = expected[i].properties.begin(); it != expected[i].properties.end(); ++it) {
                EXPECT_EQ(properties.value(it.key()), it.value()) << it.key().toStdString();
            }
            for (const QString &key : expected[i].absent) {
                EXPECT_FALSE(properties.contains(key)) << key.toStdString();
            }
        }
    }

    TemporaryDataHome home;
    FixedClock clock{"Europe/Berlin", 2026, 3, 2, 12, 0};
    Analytics analytics{Analytics::Environment{QStringLiteral("0123456789abcdef0123456789abcdef"),
                                               QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("1.0.0"),
                                               QStringLiteral("6.1.0"), QStringLiteral("Test")}};
    // Index into the analytics queue where the current test's events begin; tests move it forward
    // to skip setup events.
    qsizetype mark = 0;
};

TEST_F(OnboardingViewTest, DrawKeepChooseTheStockRockAndFinish)
{
    auto state = makeState();
    auto view = makeView(*state);
    QSignalSpy finished(view.get(), &OnboardingView::finished);
    show(*view);

    RockDrawingCanvas *canvas = pad(*view);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(view->step(), Step::drawing);
    EXPECT_TRUE(canvas->showsOutline());
    EXPECT_EQ(canvas->hint(), QStringLiteral("선을 따라 그려봐."));
    EXPECT_FALSE(state->isChoosingRock());
    EXPECT_EQ(analytics.currentScreen(), QStringLiteral("onboarding"));
    EXPECT_EQ(button(*view, QStringLiteral("이걸로 할래")), nullptr);

    // Five seconds pass before the stroke and three more before keeping it, so the completion
    // reports 8. After four more seconds, finishing reports 12.
    later(5);
    drag(canvas, roundLoop());
    ASSERT_TRUE(canvas->draft().has_value());
    const CustomRockShape drawn = *canvas->draft();
    later(3);
    ASSERT_TRUE(click(*view, QStringLiteral("이걸로 할래")));

    EXPECT_EQ(view->step(), Step::choose);
    EXPECT_TRUE(state->isChoosingRock());
    EXPECT_EQ(state->customRockShape(), drawn);
    EXPECT_TRUE(state->usesCustomRock());
    EXPECT_FALSE(canvas->draft().has_value());
    EXPECT_NE(button(*view, QStringLiteral("내가 그린 돌 데려갈래")), nullptr);

    ASSERT_TRUE(click(*view, QStringLiteral("기본 돌")));
    EXPECT_FALSE(state->usesCustomRock());
    later(4);
    ASSERT_TRUE(click(*view, QStringLiteral("기본 돌 데려갈래")));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(state->hasOnboarded());

    // What the next launch finds.
    ASSERT_TRUE(state->finishSaving());
    // Built fresh from the same temporary home, so it only sees what finishSaving wrote.
    const AppState reloaded;
    EXPECT_TRUE(reloaded.hasOnboarded());
    EXPECT_EQ(reloaded.customRockShape(), drawn);
    EXPECT_FALSE(reloaded.usesCustomRock());
    EXPECT_EQ(reloaded.selectedCharacter(), TumboltCharacter::tomong);

    const qsizetype points = drawn.points.size();
    expectEvents({
        {"Onboarding Started", {{"resumed", false}}},
        {"Rock Drawing Completed",
         {{"context", "onboarding"},
          {"point_count", points},
          {"seconds_spent", 8},
          {"redraw_count", 0},
          {"had_outline_guide", true}}},
        {"Onboarding Step Viewed", {{"step", "choose"}, {"redraw_count", 0}, {"seconds_since_start", 8}}},
        {"Onboarding Rock Selected", {{"rock_type", "default"}}},
        {"Onboarding Completed", {{"rock_type", "default"}, {"redraw_count", 0}, {"seconds_spent", 12}}},
    });
    ASSERT_FALSE(analytics.profileQueue().isEmpty());
    const QJsonObject profile = analytics.profileQueue().last().value("$set").toObject();
    EXPECT_EQ(profile.value("has_onboarded"), true);
    EXPECT_EQ(profile.value("rock_type"), "default");
    EXPECT_EQ(profile.value("has_custom_rock"), true);
}

TEST_F(OnboardingViewTest, DiscardingTwiceThenKeepingCountsTheRedraws)
{
    auto state = makeState();
    auto view = makeView(*state);
    show(*view);
    RockDrawingCanvas *canvas = pad(*view);

    // Each attempt's seconds_spent counts only since the last restart (2, 3, then 4), while
    // seconds_since_start adds them up to 9.
    later(2);
    drag(canvas, roundLoop());
    const qsizetype firstPoints = canvas->draft()->points.size();
    ASSERT_TRUE(click(*view, QStringLiteral("다시 그리기")));
    // The guide was for the first attempt only.
    EXPECT_FALSE(canvas->showsOutline());
    EXPECT_EQ(canvas->hint(), QStringLiteral("표정 둘레를 한 바퀴 그려줘."));
    EXPECT_FALSE(canvas->draft().has_value());

    later(3);
    drag(canvas, roundLoop(80));
    const qsizetype secondPoints = canvas->draft()->points.size();
    ASSERT_TRUE(click(*view, QStringLiteral("다시 그리기")));
    later(4);
    drag(canvas, roundLoop(100));
    ASSERT_TRUE(click(*view, QStringLiteral("이걸로 할래")));
    EXPECT_EQ(view->redrawCount(), 2);

    const QJsonObject restarted{{"context", "onboarding"}, {"from", "draw"}};
    auto with = [](QJsonObject base, const QJsonObject &more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    expectEvents({
        {"Onboarding Started", {{"resumed", false}}},
        {"Rock Drawing Restarted",
         with(restarted, {{"redraw_count", 1}, {"discarded_point_count", firstPoints}, {"seconds_spent", 2}})},
        {"Rock Drawing Restarted",
         with(restarted, {{"redraw_count", 2}, {"discarded_point_count", secondPoints}, {"seconds_spent", 3}})},
        {"Rock Drawing Completed", {{"redraw_count", 2}, {"had_outline_guide", false}, {"seconds_spent", 4}}},
        {"Onboarding Step Viewed", {{"step", "choose"}, {"redraw_count", 2}, {"seconds_since_start", 9}}},
    });
}

TEST_F(OnboardingViewTest, RejectedStrokeChangesOnlyTheHint)
{
    auto state = makeState();
    auto view = makeView(*state);
    show(*view);
    RockDrawingCanvas *canvas = pad(*view);
    // A rejected stroke leaves no draft, counts no redraw, keeps the guide and queues no event
    // beyond the start.
    drag(canvas, thinLoop());
    EXPECT_EQ(canvas->hint(), QStringLiteral("내 눈이 들어가게 그려줘."));
    EXPECT_FALSE(canvas->draft().has_value());
    EXPECT_TRUE(canvas->showsOutline());
    EXPECT_EQ(view->redrawCount(), 0);
    EXPECT_EQ(view->step(), Step::drawing);
    EXPECT_EQ(button(*view, QStringLiteral("다시 그리기")), nullptr);
    expectEvents({{"Onboarding Started", {{"resumed", false}}}});
}

TEST_F(OnboardingViewTest, KeptOutlineResumesAtTheChooseStep)
{
    const struct {
        const char *name;
        bool deleteView; // else hide it
    } goings[] = {{"hidden", false}, {"deleted", true}};
    for (const auto &going : goings) {
        SCOPED_TRACE(going.name);
        auto state = makeState();
        // A stored outline with usesCustomRock off still opens on the choose step, which switches
        // the custom rock on and saves that.
        state->setCustomRockShape(sampleOutline());
        state->setUsesCustomRock(false);
        // The analytics instance is shared by both iterations, so the mark is moved to ignore the
        // first pass's events.
        mark = analytics.queue().size();

        auto view = makeView(*state);
        show(*view);
        EXPECT_EQ(view->step(), Step::choose);
        EXPECT_TRUE(state->usesCustomRock());
        EXPECT_TRUE(state->isChoosingRock());
        ASSERT_TRUE(state->finishSaving());
        EXPECT_EQ(AppState().usesCustomRock(), true); // saved
        expectEvents({
            {"Onboarding Started", {{"resumed", true}}},
            {"Onboarding Step Viewed", {{"step", "choose"}, {"redraw_count", 0}, {"seconds_since_start", 0}}},
        });

        if (going.deleteView)
            view.reset();
        else
            view->hide();
        // Hiding and destroying must both end the choosing state.
        EXPECT_FALSE(state->isChoosingRock());
    }
}

TEST_F(OnboardingViewTest, RedrawFromTheChooseStepStartsWithoutTheGuide)
{
    auto state = makeState();
    state->setCustomRockShape(sampleOutline());
    auto view = makeView(*state);
    show(*view);
    ASSERT_EQ(view->step(), Step::choose);
    mark = analytics.queue().size();

    later(6);
    ASSERT_TRUE(click(*view, QStringLiteral("다시 그리기")));
    EXPECT_EQ(view->step(), Step::drawing);
    EXPECT_FALSE(state->isChoosingRock());
    RockDrawingCanvas *canvas = pad(*view);
    EXPECT_FALSE(canvas->showsOutline());
    EXPECT_EQ(canvas->hint(), QStringLiteral("표정 둘레를 한 바퀴 그려줘."));
    // A restart from the choose step has no draft behind it, so discarded_point_count and
    // seconds_spent must be absent.
    expectEvents({
        {"Rock Drawing Restarted",
         {{"context", "onboarding"}, {"from", "choose"}, {"redraw_count", 1}},
         {"discarded_point_count", "seconds_spent"}},
        {"Onboarding Step Viewed", {{"step", "draw"}, {"redraw_count", 1}, {"seconds_since_start", 6}}},
    });

    // Keeping the new outline replaces the stored one.
    later(2);
    drag(canvas, roundLoop());
    const CustomRockShape redrawn = *canvas->draft();
    ASSERT_TRUE(click(*view, QStringLiteral("이걸로 할래")));
    EXPECT_EQ(state->customRockShape(), redrawn);
    EXPECT_EQ(view->step(), Step::choose);
}

TEST_F(OnboardingViewTest, SelectingRecordsOnlyChanges)
{
    auto state = makeState();
    state->setCustomRockShape(sampleOutline());
    auto view = makeView(*state);
    show(*view);
    ASSERT_TRUE(state->usesCustomRock());
    mark = analytics.queue().size();

    // Choosing the rock already selected, or the same one twice, queues nothing, so only two
    // selection events remain.
    ASSERT_TRUE(click(*view, QStringLiteral("내가 그린 돌"))); // already chosen
    ASSERT_TRUE(click(*view, QStringLiteral("기본 돌")));
    ASSERT_TRUE(click(*view, QStringLiteral("기본 돌")));
    EXPECT_FALSE(state->usesCustomRock());
    EXPECT_NE(button(*view, QStringLiteral("기본 돌 데려갈래")), nullptr);

    // Without a stored outline the drawn slot is empty but still chosen.
    state->setCustomRockShape(std::nullopt);
    ASSERT_TRUE(click(*view, QStringLiteral("내가 그린 돌")));
    EXPECT_TRUE(state->usesCustomRock());
    EXPECT_NE(button(*view, QStringLiteral("내가 그린 돌 데려갈래")), nullptr);

    expectEvents({
        {"Onboarding Rock Selected", {{"rock_type", "default"}}},
        {"Onboarding Rock Selected", {{"rock_type", "custom"}}},
    });
}

TEST_F(OnboardingViewTest, SelectedRockSwaysForAsLongAsItIsShown)
{
    auto state = makeState();
    state->setCustomRockShape(sampleOutline());
    auto view = makeView(*state);
    show(*view);
    ASSERT_EQ(view->step(), Step::choose);

    // From +4° to −4° and back, 1.4 s each way, again and again.
    EXPECT_NEAR(view->slotRotation(true), 4, 0.01);
    const double expected[] = {-4, 4, -4, 4};
    for (double degrees : expected) {
        animate(*view, 1.4);
        EXPECT_NEAR(view->slotRotation(true), degrees, 0.1);
        EXPECT_EQ(view->slotRotation(false), 0);
    }
    animate(*view, 0.7);
    EXPECT_NEAR(view->slotRotation(true), 0, 1); // halfway through a sway

    // The sway follows the selection.
    ASSERT_TRUE(click(*view, QStringLiteral("기본 돌")));
    animate(*view, 1.0);
    EXPECT_NEAR(view->slotRotation(true), 0, 0.01);
    EXPECT_GT(std::abs(view->slotRotation(false)), 1);

    // Out of sight it rests.
    view->hide();
    // Once hidden, stepping the animations must leave the angle where it was.
    const qreal resting = view->slotRotation(false);
    animate(*view, 1.0);
    EXPECT_EQ(view->slotRotation(false), resting);
}

TEST_F(OnboardingViewTest, TheHostsPresetsStartTheDrawingStep)
{
    const struct {
        const char *name;
        std::optional<CustomRockShape> draft;
        bool blankPad;
        bool guide;
        QString hint;
    } cases[] = {
        {"none", std::nullopt, false, true, QStringLiteral("선을 따라 그려봐.")},
        {"drawn", sampleOutline(), false, true, QStringLiteral("마음에 들어?")},
        {"blank", std::nullopt, true, false, QStringLiteral("표정 둘레를 한 바퀴 그려줘.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState();
        auto view = makeView(*state, c.draft, c.blankPad);
        show(*view);
        RockDrawingCanvas *canvas = pad(*view);
        EXPECT_EQ(view->step(), Step::drawing);
        EXPECT_EQ(canvas->draft(), c.draft);
        EXPECT_EQ(canvas->showsOutline(), c.guide);
        EXPECT_EQ(canvas->hint(), c.hint);
        // The button for keeping the outline shows only when the host passes a drawn draft.
        EXPECT_EQ(button(*view, QStringLiteral("이걸로 할래")) != nullptr, c.draft.has_value());
    }
}
