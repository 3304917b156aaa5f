/*
 * Exercises CustomizeView with a real AppState, an Analytics instance and a temporary data home.
 * It covers redrawing the rock on the RockDrawingCanvas, keeping or cancelling the drawing,
 * picking from the two SketchMenus, and switching between the stock and drawn rock cards. Helpers
 * send synthetic mouse events, find buttons by visible label and advance a FixedClock, so
 * durations in events are exact. makeState records the analytics queue length once the stored look
 * is set, so expectEvents checks only the events the view itself causes. Saved state is checked
 * through AppState, a reloaded AppState, or the JSON file.
 */
#include "Views/Customize/CustomizeView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Render/Animation.h"
#include "Views/Controls/RockDrawingCanvas.h"
#include "Views/Controls/SketchMenu.h"

#include "FixedClock.h"
#include "QtTestApplication.h"
#include "SampleOutline.h"
#include "TemporaryDataHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace {

void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // sendEvent delivers the event synchronously, so it is fully handled when send returns; the
    // global position comes from the widget's own mapping.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// One stroke on the pad: press, moves, release.
void drag(QWidget *pad, const QList<QPointF> &points)
{
    // The press reports LeftButton as both changed and held, the moves change nothing while
    // holding it, and the release changes it with nothing held, as a real drag does.
    send(pad, QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
    for (qsizetype i = 1; i < points.size(); ++i)
        send(pad, QEvent::MouseMove, points[i], Qt::NoButton, Qt::LeftButton);
    send(pad, QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
}

// Returns count + 1 points on an ellipse, the last equal to the first at t = 2π, so the stroke
// closes; count 80 gives 81 points 4.5 degrees apart.
QList<QPointF> loop(QPointF centre, qreal rx, qreal ry, int count = 80)
{
    QList<QPointF> points;
    for (int i = 0; i <= count; ++i) {
        const qreal t = 2 * std::numbers::pi * i / count;
        points.append(centre + QPointF(rx * std::cos(t), ry * std::sin(t)));
    }
    return points;
}

QList<QPointF> roundLoop()
{
    // A 90 × 80 ellipse around (112, 112) is the loop the tests use as an accepted drawing.
    return loop({112, 112}, 90, 80);
}

struct Expected {
    QString event;
    QJsonObject properties;  // must be present with these values
    QStringList absent = {}; // must not be present
};

// Lets the deferred deletion of a closed menu happen.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class CustomizeViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override { analytics.start(); }

    // The stored look before the view opens.
    std::unique_ptr<AppState> makeState(bool hasOutline, bool usesCustomRock, RockColor color = RockColor::original)
    {
        auto state = std::make_unique<AppState>();
        state->setAnalytics(&analytics);
        state->setHasOnboarded(true);
        if (hasOutline)
            state->setCustomRockShape(sampleOutline());
        state->setUsesCustomRock(usesCustomRock);
        state->setRockColor(color);
        // mark is taken after the setters, so the events they queue are left out of what
        // expectEvents sees.
        mark = analytics.queue().size();
        return state;
    }

    std::unique_ptr<CustomizeView> makeView(AppState &state, bool isRedrawing = false,
                                            std::optional<CustomRockShape> draft = std::nullopt)
    {
        auto view = std::make_unique<CustomizeView>(state, analytics, isRedrawing, std::move(draft));
        view->resize(320, CustomizeView::redrawHeight);
        // Frame timers are turned off on every AnimatedValue, so animations do not advance on
        // their own during a test.
        for (AnimatedValue *value : view->findChildren<AnimatedValue *>())
            value->setFrameTimerEnabled(false);
        view->show();
        // Waiting for exposure gives the widgets real geometry, which isVisibleTo and the mouse
        // clicks depend on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    static RockDrawingCanvas *pad(QWidget &view) { return view.findChild<RockDrawingCanvas *>(); }

    // The button labelled `text` that can be clicked now.
    static QAbstractButton *button(QWidget &view, const QString &text)
    {
        for (QAbstractButton *candidate : view.findChildren<QAbstractButton *>()) {
            // Several buttons may share a label across modes; only a visible, enabled one counts,
            // so nullptr means the user could not press it now.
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

    // The colour menu first, then the expression menu.
    static SketchMenu *menu(QWidget &view, int index) { return view.findChildren<SketchMenu *>().value(index); }

    // Opens a menu as the user does and picks the item at `index`.
    static void pick(SketchMenu *menu, int index)
    {
        // The click opens the popup, which openMenu then returns; triggering an action selects its
        // item as a user's choice would.
        QTest::mouseClick(menu, Qt::LeftButton);
        QMenu *popup = menu->openMenu();
        ASSERT_NE(popup, nullptr);
        popup->actions().at(index)->trigger();
        // A closed popup is deleted later, so the deletion runs here before the next lookup of
        // menus.
        flushDeletes();
    }

    // Moves the fixed clock forward; the seconds_spent properties are measured against it.
    void later(int seconds) { clock.set(clock.now().addSecs(seconds)); }

    // mid(mark) drops every event queued before the view opened.
    QList<QJsonObject> events() const { return analytics.queue().mid(mark); }

    void expectEvents(const QList<Expected> &expected) const
    {
        const QList<QJsonObject> actual = events();
        QStringList names;
        for (const QJsonObject &record : actual)
            names.append(record.value("event").toString());
        QStringList wanted;
        for (const Expected &e : expected)
            wanted.append(e.event);
        // Names are compared first as whole lists; on a mismatch ASSERT returns, so the per-index
        // checks below never index past either list.
        ASSERT_EQ(names, wanted);
        for (qsizetype i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(wanted[i].toStdString());
            const QJsonObject properties = actual[i].value("properties").toObject();
            for (auto it = expected[i].properties.begin(); it != expected[i].properties.end(); ++it) {
                // Only the listed properties are checked; any other properties in the record are
                // ignored.
                EXPECT_EQ(properties.value(it.key()), it.value()) << it.key().toStdString();
            }
            for (const QString &key : expected[i].absent) {
                EXPECT_FALSE(properties.contains(key)) << key.toStdString();
            }
        }
    }

    // An absent or unparsable file yields an empty object here.
    QJsonObject document() const { return QJsonDocument::fromJson(TemporaryDataHome::read(home.dataFile())).object(); }

    TemporaryDataHome home;
    FixedClock clock{"Europe/Berlin", 2026, 3, 2, 12, 0};
    Analytics analytics{Analytics::Environment{QStringLiteral("0123456789abcdef0123456789abcdef"),
                                               QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("1.0.0"),
                                               QStringLiteral("6.1.0"), QStringLiteral("Test")}};
    // Index into the analytics queue where the current test's own events begin.
    qsizetype mark = 0;
};

TEST_F(CustomizeViewTest, KeepingARedrawStoresAndUsesTheOutline)
{
    // drawLabel is the card button that starts a redraw: one label when no outline exists yet,
    // another when replacing. typeChanges says whether keeping switches the rock type from default
    // to custom, which cannot happen when the drawn rock is already in use.
    const struct {
        const char *name;
        bool hasOutline;
        bool usesCustomRock;
        QString drawLabel;
        bool typeChanges;
    } cases[] = {
        {"first drawing, stock rock chosen", false, false, QStringLiteral("내 돌 그리기"), true},
        {"replacing, stock rock chosen", true, false, QStringLiteral("다시 그리기"), true},
        {"replacing, drawn rock chosen", true, true, QStringLiteral("다시 그리기"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState(c.hasOutline, c.usesCustomRock);
        auto view = makeView(*state);
        QSignalSpy redrawing(view.get(), &CustomizeView::redrawingChanged);

        ASSERT_TRUE(click(*view, c.drawLabel));
        EXPECT_TRUE(view->isRedrawing());
        EXPECT_EQ(redrawing.count(), 1);
        EXPECT_EQ(analytics.currentScreen(), QStringLiteral("redraw"));
        EXPECT_EQ(view->sizeHint().height(), CustomizeView::redrawHeight);

        // Seven seconds pass between starting and keeping, which Rock Drawing Completed must
        // report as seconds_spent.
        later(7);
        RockDrawingCanvas *canvas = pad(*view);
        drag(canvas, roundLoop());
        ASSERT_TRUE(canvas->draft().has_value());
        // The draft is copied before keeping, because keeping clears it from the canvas, as
        // checked below.
        const CustomRockShape drawn = *canvas->draft();
        ASSERT_TRUE(click(*view, QStringLiteral("이걸로 할래")));

        EXPECT_FALSE(view->isRedrawing());
        EXPECT_EQ(redrawing.count(), 2);
        EXPECT_EQ(analytics.currentScreen(), QStringLiteral("customize"));
        EXPECT_FALSE(canvas->draft().has_value());
        EXPECT_EQ(state->customRockShape(), drawn);
        EXPECT_TRUE(state->usesCustomRock());
        // finishSaving completes the write to the data file, so a fresh AppState can read the kept
        // outline back from disk.
        ASSERT_TRUE(state->finishSaving());
        const AppState reloaded;
        EXPECT_EQ(reloaded.customRockShape(), drawn);
        EXPECT_TRUE(reloaded.usesCustomRock());

        QList<Expected> expected{
            {"Rock Drawing Started", {{"context", "redraw"}, {"is_first_drawing", !c.hasOutline}}},
            {"Rock Drawing Completed",
             {{"context", "redraw"},
              {"point_count", drawn.points.size()},
              {"seconds_spent", 7},
              {"replaced_existing", c.hasOutline}}},
        };
        // Rock Type Changed follows Completed, and only when the stock rock was in use before.
        if (c.typeChanges)
            expected.append({"Rock Type Changed", {{"from_type", "default"}, {"to_type", "custom"}}});
        expectEvents(expected);
        // The profile's rock_type is custom in every case, including the one where the type did
        // not change.
        EXPECT_EQ(analytics.profileQueue().last().value("$set").toObject().value("rock_type"), "custom");
    }
}

TEST_F(CustomizeViewTest, CancellingKeepsWhatIsStored)
{
    // Cancelling must leave the stored outline and rock choice as they were, with or without a
    // stroke; only had_draft differs.
    for (bool drawFirst : {false, true}) {
        SCOPED_TRACE(drawFirst ? "with a draft" : "without a draft");
        auto state = makeState(true, false);
        const std::optional<CustomRockShape> stored = state->customRockShape();
        auto view = makeView(*state);
        ASSERT_TRUE(click(*view, QStringLiteral("다시 그리기")));
        later(5);
        if (drawFirst)
            drag(pad(*view), roundLoop());
        ASSERT_TRUE(click(*view, QStringLiteral("그만두기")));

        EXPECT_FALSE(view->isRedrawing());
        EXPECT_EQ(state->customRockShape(), stored);
        EXPECT_FALSE(state->usesCustomRock());
        EXPECT_FALSE(pad(*view)->draft().has_value());
        expectEvents({
            {"Rock Drawing Started", {{"is_first_drawing", false}}},
            {"Rock Drawing Abandoned", {{"context", "redraw"}, {"had_draft", drawFirst}, {"seconds_spent", 5}}},
        });
    }
}

TEST_F(CustomizeViewTest, DiscardingStartsTheAttemptOver)
{
    auto state = makeState(true, true);
    auto view = makeView(*state);
    ASSERT_TRUE(click(*view, QStringLiteral("다시 그리기")));
    RockDrawingCanvas *canvas = pad(*view);

    // A rejected stroke changes only the hint.
    drag(canvas, loop({112, 112}, 20, 90));
    // A 20 × 90 loop is rejected: the hint changes and no keep button is offered.
    EXPECT_EQ(canvas->hint(), QStringLiteral("내 눈이 들어가게 그려줘."));
    EXPECT_EQ(button(*view, QStringLiteral("이걸로 할래")), nullptr);

    later(4);
    drag(canvas, roundLoop());
    // The size of the draft about to be discarded, which Rock Drawing Restarted must report.
    const qsizetype points = canvas->draft()->points.size();
    // Pressing the redraw label during a redraw discards the draft and resets the hint, but stays
    // in redraw mode.
    ASSERT_TRUE(click(*view, QStringLiteral("다시 그리기")));
    EXPECT_TRUE(view->isRedrawing());
    EXPECT_FALSE(canvas->draft().has_value());
    EXPECT_EQ(canvas->hint(), QStringLiteral("표정 둘레를 한 바퀴 그려줘."));

    later(3);
    drag(canvas, loop({112, 112}, 95, 80));
    ASSERT_TRUE(click(*view, QStringLiteral("이걸로 할래")));
    // seconds_spent is 4 for the restart and 3 for the completion, so the attempt's time counts
    // afresh from the restart.
    expectEvents({
        {"Rock Drawing Started", {{"is_first_drawing", false}}},
        {"Rock Drawing Restarted",
         {{"context", "redraw"}, {"from", "draw"}, {"discarded_point_count", points}, {"seconds_spent", 4}}},
        {"Rock Drawing Completed", {{"seconds_spent", 3}, {"replaced_existing", true}}},
    });
}

TEST_F(CustomizeViewTest, MenuPicksWriteTheLookAndReportRealChanges)
{
    const struct {
        const char *name;
        int menuIndex;
        int item;
        std::function<int(AppState &)> readRaw; // the stored value as an index
        const char *documentKey;
        const char *storedValue;
        QList<Expected> events;
    } cases[] = {
        {"another colour",
         0,
         2,
         [](AppState &s) { return int(s.rockColor()); },
         "rockColor",
         "red",
         {{"Rock Color Changed", {{"from_color", "original"}, {"to_color", "red"}, {"rock_type", "default"}}}}},
        {"the colour already chosen",
         0,
         0,
         [](AppState &s) { return int(s.rockColor()); },
         "rockColor",
         "original",
         {}},
        {"another expression",
         1,
         2,
         [](AppState &s) { return int(s.rockExpression()); },
         "rockExpression",
         "scary",
         {{"Rock Expression Changed",
           {{"from_expression", "none"}, {"to_expression", "scary"}, {"rock_type", "default"}}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto state = makeState(false, false);
        auto view = makeView(*state);
        QSignalSpy colorWrites(state.get(), &AppState::rockColorChanged);
        QSignalSpy expressionWrites(state.get(), &AppState::rockExpressionChanged);

        pick(menu(*view, c.menuIndex), c.item);
        // Picking item i stores the enum value i, so each menu lists its items in enum order.
        EXPECT_EQ(c.readRaw(*state), c.item);
        // Exactly one change signal means one document write per pick, even when the colour
        // already chosen is picked again.
        EXPECT_EQ(colorWrites.count() + expressionWrites.count(), 1); // one document write
        ASSERT_TRUE(state->finishSaving());
        EXPECT_EQ(document().value(c.documentKey), c.storedValue);
        SketchMenu *picked = menu(*view, c.menuIndex);
        // After the write, the menu shows the picked item as its selection.
        EXPECT_EQ(picked->selection(), picked->items().at(c.item).value);
        expectEvents(c.events);
    }
}

TEST_F(CustomizeViewTest, ChangesMadeElsewhereAreReportedOnce)
{
    auto state = makeState(true, false, RockColor::blue);
    auto view = makeView(*state);
    state->setUsesCustomRock(false); // the same again
    state->setRockExpression(RockExpression::smile);
    state->setRockColor(RockColor::pink);
    state->setUsesCustomRock(true);
    state->setRockColor(RockColor::pink);
    // Only real changes are reported, each once, and the repeated setters stay silent. The colour
    // event still says rock_type default because the type switches only afterwards.
    expectEvents({
        {"Rock Expression Changed",
         {{"from_expression", "none"}, {"to_expression", "smile"}, {"rock_type", "default"}}},
        {"Rock Color Changed", {{"from_color", "blue"}, {"to_color", "pink"}, {"rock_type", "default"}}},
        {"Rock Type Changed", {{"from_type", "default"}, {"to_type", "custom"}}},
    });
    // The menus follow the stored look.
    EXPECT_EQ(menu(*view, 0)->selection(), QVariant::fromValue(RockColor::pink));
    EXPECT_EQ(menu(*view, 1)->selection(), QVariant::fromValue(RockExpression::smile));
}

TEST_F(CustomizeViewTest, CardsChooseTheRockAndTheDrawnCardNeedsAnOutline)
{
    auto state = makeState(false, false);
    auto view = makeView(*state);
    // With no outline stored, the drawn-rock card cannot be clicked and the draw button shows the
    // first-drawing label.
    EXPECT_EQ(button(*view, QStringLiteral("내가 그린 돌")), nullptr);
    EXPECT_NE(button(*view, QStringLiteral("내 돌 그리기")), nullptr);

    // Storing an outline while the view is open updates it at once: the replacing label appears
    // and the drawn card becomes clickable.
    state->setCustomRockShape(sampleOutline());
    EXPECT_NE(button(*view, QStringLiteral("다시 그리기")), nullptr);
    ASSERT_TRUE(click(*view, QStringLiteral("내가 그린 돌")));
    EXPECT_TRUE(state->usesCustomRock());
    ASSERT_TRUE(click(*view, QStringLiteral("기본 돌")));
    EXPECT_FALSE(state->usesCustomRock());
    expectEvents({
        {"Rock Type Changed", {{"from_type", "default"}, {"to_type", "custom"}}},
        {"Rock Type Changed", {{"from_type", "custom"}, {"to_type", "default"}}},
    });
}

TEST_F(CustomizeViewTest, MenusListEveryColourAndExpression)
{
    auto state = makeState(false, false);
    auto view = makeView(*state);
    QStringList colours;
    for (const SketchMenu::Item &item : menu(*view, 0)->items()) {
        colours.append(item.title);
        EXPECT_FALSE(item.icon.isNull());
    }
    EXPECT_EQ(colours,
              QStringList({"안정 · 균형", "강인함 · 보호", "열정 · 사랑", "용기 · 긍정", "행운 · 재물", "건강 · 성장",
                           "꿈 · 신뢰", "인연 · 행복"}));
    QStringList expressions;
    for (const SketchMenu::Item &item : menu(*view, 1)->items()) {
        expressions.append(item.title);
        EXPECT_TRUE(item.icon.isNull());
    }
    // The dizzy face is one emoji: U+1F635 U+200D U+1F4AB.
    EXPECT_EQ(expressions,
              QStringList({QStringLiteral("😶  무표정"), QStringLiteral("🙂  웃음"),
                           QString::fromUtf8("\xF0\x9F\x98\xB5\xE2\x80\x8D\xF0\x9F\x92\xAB  어지러움")}));
}

TEST_F(CustomizeViewTest, RedrawModeFromTheHostAndTheDrawnPreset)
{
    auto state = makeState(true, true);
    // Opened in redraw mode with a draft, the canvas holds that outline ready to keep, with the
    // asking hint and no guide outline drawn.
    auto view = makeView(*state, true, sampleOutline());
    EXPECT_TRUE(view->isRedrawing());
    EXPECT_EQ(pad(*view)->draft(), sampleOutline());
    EXPECT_EQ(pad(*view)->hint(), QStringLiteral("마음에 들어?"));
    EXPECT_FALSE(pad(*view)->showsOutline());
    EXPECT_NE(button(*view, QStringLiteral("이걸로 할래")), nullptr);

    QSignalSpy redrawing(view.get(), &CustomizeView::redrawingChanged);
    // Leaving redraw mode from outside emits redrawingChanged once and returns to the customize
    // screen at picker height. Unlike cancelling, it queues no event.
    view->setRedrawing(false);
    EXPECT_EQ(redrawing.count(), 1);
    EXPECT_EQ(analytics.currentScreen(), QStringLiteral("customize"));
    EXPECT_EQ(view->sizeHint().height(), CustomizeView::pickerHeight);
    EXPECT_NE(button(*view, QStringLiteral("기본 돌")), nullptr);
    EXPECT_EQ(button(*view, QStringLiteral("그만두기")), nullptr);
    expectEvents({});
}

TEST_F(CustomizeViewTest, TheRedrawFlowKeepsItsFrameCentredInTallerContent)
{
    auto state = makeState(true, true);
    auto view = makeView(*state, true, sampleOutline());
    // Gives a clickable button's top-left in view coordinates, or (-1, -1) when none with that
    // label can be pressed.
    auto place = [&](const QString &label) {
        QAbstractButton *found = button(*view, label);
        return found ? found->mapTo(view.get(), QPoint(0, 0)) : QPoint(-1, -1);
    };
    const QPoint cancel = place(QStringLiteral("그만두기"));
    const QPoint keep = place(QStringLiteral("이걸로 할래"));
    ASSERT_GE(cancel.y(), 0);
    ASSERT_GE(keep.y(), 0);
    // The home screen's content without its header and footer: 470 high.
    view->resize(320, 470);
    // Both buttons move down by the same 18 pixels and not sideways, so the redraw frame moves as
    // one block within the taller view.
    EXPECT_EQ(place(QStringLiteral("그만두기")), cancel + QPoint(0, 18));
    EXPECT_EQ(place(QStringLiteral("이걸로 할래")), keep + QPoint(0, 18));
}
