/*
 * Drives TalkView, the wish composer with a text mode and a drawing mode, inside a shown 320 by
 * 378 window. It uses a real AppState already marked as onboarded and an Analytics recorder whose
 * queues the tests read back. Input arrives as a user makes it: key clicks to the window or field,
 * input-method events for Korean syllables still being composed, and mouse clicks on the mode
 * switch, canvas and buttons. Each test checks which Wish is stored, which events and profile
 * updates are queued, and how the view resets, animates and moves focus. The host's submitted
 * signal comes only after the bounce, so tests wait for it.
 */
#include "Views/Talk/TalkView.h"

#include "Analytics.h"
#include "AppState.h"
#include "FixedClock.h"
#include "QtTestApplication.h"
#include "Render/Animation.h"
#include "TemporaryDataHome.h"
#include "Views/Talk/DrawingSubmitKey.h"
#include "Views/Talk/DrawingWishCanvas.h"
#include "Views/Talk/SubmitTextView.h"
#include "Views/Talk/TalkModeSwitch.h"
#include "Views/Talk/WishInputField.h"
#include "Views/Talk/WishSubmitButton.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <tuple>

void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}

// QJsonDocument cannot hold a bare value, so the value is printed wrapped in a one-element array.
void PrintTo(const QJsonValue &value, std::ostream *out)
{
    *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

void PrintTo(const QJsonObject &object, std::ostream *out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// An event's properties limited to the keys of `expected` (the common
// properties every event carries are left out), for comparing with it.
QJsonObject only(const QJsonObject &properties, const QJsonObject &expected)
{
    // Keys of expected that are missing from properties stay missing in the result, so the
    // comparison fails on them instead of passing.
    QJsonObject out;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (properties.contains(it.key()))
            out.insert(it.key(), properties.value(it.key()));
    }
    return out;
}

// Sends the preedit text with the cursor at its end and, in the same event, an optional commit
// string. This mimics an input method finishing one syllable while it starts the next.
void preedit(QWidget *view, const QString &text, const QString &commit = {})
{
    QInputMethodEvent event(text, {{QInputMethodEvent::Cursor, int(text.size()), 1, QVariant()}});
    event.setCommitString(commit);
    QCoreApplication::sendEvent(view, &event);
}

// A commit with no preedit ends the composition and inserts the text.
void commit(QWidget *view, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(view, &event);
}

DrawingStroke stroke(std::initializer_list<QPointF> points)
{
    DrawingStroke s;
    for (const QPointF &p : points)
        s.points.append({p.x(), p.y()});
    return s;
}

// Long enough for the bounce to settle and the host to be told.
constexpr int submitWaitMs = 3000;

} // namespace

class TalkViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        // Recording, but nothing leaves the machine: uploads go to a closed
        // loopback port and stay queued.
        analytics = std::make_unique<Analytics>(Analytics::Environment{
            QStringLiteral("0123456789abcdef0123456789abcdef"), QUrl(QStringLiteral("http://127.0.0.1:9")),
            QStringLiteral("1.0.0"), QStringLiteral("6.1.0"), QStringLiteral("Test Board")});
        analytics->start();
        state = std::make_unique<AppState>();
        state->setAnalytics(analytics.get());
        state->setHasOnboarded(true);
        make();
    }

    // Deleting the window also deletes the view, which is its child.
    void TearDown() override
    {
        delete window;
        window = nullptr;
    }

    // The view inside a panel-like window, shown.
    void make(TalkView::InputMode mode = TalkView::InputMode::text)
    {
        // Any earlier window and view are deleted first, so make can be called again inside a test
        // to start over.
        delete window;
        window = new QWidget;
        window->resize(320, 378);
        talk = new TalkView(*state, *analytics, mode, window);
        talk->setGeometry(0, 0, 320, 378);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        // The text view is what gets focus and receives the input-method events.
        field = talk->inputField()->textView();
    }

    QList<QJsonObject> events(const QString &name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &record : analytics->queue()) {
            if (record.value(QStringLiteral("event")).toString() == name)
                out.append(record.value(QStringLiteral("properties")).toObject());
        }
        return out;
    }

    QList<QJsonObject> profileUpdates(const QString &operation) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &record : analytics->profileQueue()) {
            if (record.contains(operation))
                out.append(record.value(operation).toObject());
        }
        return out;
    }

    // Sent to the window, so the key goes to whichever widget has focus, as a real press would.
    void pressReturn() { QTest::keyClick(window->windowHandle(), Qt::Key_Return); }

    void clickSwitch(bool drawing)
    {
        TalkModeSwitch *control = talk->modeSwitch();
        // The switch is 88 wide: x 22 hits the text half and x 66 hits the drawing half.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(drawing ? 66 : 22, 20));
    }

    TemporaryDataHome home;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<AppState> state;
    QWidget *window = nullptr;
    TalkView *talk = nullptr;
    SubmitTextView *field = nullptr;
};

TEST_F(TalkViewTest, SubmittingPaddedKoreanTextRecordsItsTrimmedLength)
{
    QSignalSpy submitted(talk, &TalkView::submitted);
    ASSERT_EQ(window->focusWidget(), field);
    // The screen name is set elsewhere so the test can check at the end that submitting does not
    // change it.
    analytics->setCurrentScreen(QStringLiteral("elsewhere"));
    // The first keystroke of an attempt starts it, even when the key is only a space.
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    ASSERT_EQ(events("Wish Compose Started").size(), 1);
    EXPECT_EQ(events("Wish Compose Started")[0].value("input_mode"), "text");
    preedit(field, QStringLiteral("소"));
    preedit(field, QStringLiteral("원"), QStringLiteral("소"));
    commit(field, QStringLiteral("원"));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    // The text keeps its padding spaces. The stored wish is trimmed to "소원", which is 2 characters
    // long.
    ASSERT_EQ(talk->text(), QStringLiteral(" 소원 "));
    EXPECT_TRUE(talk->textSubmitButton()->isPresent());
    pressReturn();

    ASSERT_EQ(state->wishes().size(), 1);
    const Wish wish = state->wishes().first();
    EXPECT_EQ(wish.text, QStringLiteral("소원"));
    const QList<QJsonObject> created = events("Wish Created");
    ASSERT_EQ(created.size(), 1);
    const QJsonObject &p = created[0];
    EXPECT_EQ(p.value("text_length"), 2);
    EXPECT_EQ(p.value("hit_length_limit"), false);
    EXPECT_EQ(p.value("input_mode"), "text");
    EXPECT_EQ(p.value("submit_method"), "return_key");
    EXPECT_EQ(p.value("mode_switch_count"), 0);
    EXPECT_EQ(p.value("total_wish_count"), 1);
    EXPECT_EQ(p.value("this_week_wish_count"), 1);
    EXPECT_EQ(p.value("is_first_wish"), true);
    EXPECT_EQ(p.value("is_first_wish_this_week"), true);
    // No time passes between the first key and the submit.
    EXPECT_EQ(p.value("seconds_spent"), 0);
    for (const char *key : {"rock_type", "rock_color", "rock_expression"})
        EXPECT_EQ(p.value(key), state->analyticsRockProperties().value(key)) << key;
    // Text wishes carry no stroke fields.
    EXPECT_FALSE(p.contains("stroke_count"));
    // Then the profile: one "$add" of a wish and the full "$set".
    ASSERT_FALSE(profileUpdates("$add").isEmpty());
    EXPECT_EQ(profileUpdates("$add").last(), (QJsonObject{{"total_wishes", 1}}));
    ASSERT_FALSE(profileUpdates("$set").isEmpty());
    EXPECT_EQ(profileUpdates("$set").last().value("total_wish_count"), 1);

    // The composer starts afresh; the rock hops; the host hears 0.3 s later.
    EXPECT_EQ(talk->text(), QString());
    EXPECT_EQ(field->toPlainText(), QString());
    EXPECT_FALSE(talk->composeStartedAt());
    EXPECT_TRUE(talk->isBouncing());
    EXPECT_TRUE(submitted.isEmpty());
    ASSERT_TRUE(submitted.wait(submitWaitMs));
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted[0][0].value<Wish>().id, wish.id);
    EXPECT_FALSE(talk->isBouncing());
    EXPECT_EQ(analytics->currentScreen(), "elsewhere"); // appearing was before

    // Leaving after a submit is not abandoning.
    talk->hide();
    EXPECT_TRUE(events("Wish Compose Abandoned").isEmpty());
}

TEST_F(TalkViewTest, ReturnDuringCompositionSubmitsTheSyllableInOnePress)
{
    commit(field, QStringLiteral("소"));
    // The second syllable is still in preedit when Return arrives.
    preedit(field, QStringLiteral("원"));
    EXPECT_EQ(talk->text(), QStringLiteral("소원"));
    // The press commits the syllable and submits it at once, so the stored text already includes
    // it.
    pressReturn();
    ASSERT_EQ(state->wishes().size(), 1);
    EXPECT_EQ(state->wishes().first().text, QStringLiteral("소원"));
    EXPECT_EQ(events("Wish Created").value(0).value("text_length"), 2);
    EXPECT_EQ(talk->text(), QString());
}

TEST_F(TalkViewTest, BlankTextShowsNoButtonAndReturnDoesNothing)
{
    // Three spaces trim to nothing, so there is nothing to submit.
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(talk->canSubmit());
    EXPECT_FALSE(talk->textSubmitButton()->isPresent());
    pressReturn();
    EXPECT_TRUE(state->wishes().isEmpty());
    EXPECT_TRUE(events("Wish Created").isEmpty());
    EXPECT_EQ(talk->text(), QStringLiteral("   ")); // left as it was
    // An empty field's Return is ignored too.
    talk->setText(QString());
    pressReturn();
    EXPECT_TRUE(state->wishes().isEmpty());
}

TEST_F(TalkViewTest, TheFiftyFirstCharacterIsNeverKeptAndTheLimitIsRecordedOnce)
{
    // Narrow letters: 50 of them fit in three lines.
    QTest::keyClicks(field, QString(49, QLatin1Char('i')));
    EXPECT_TRUE(events("Wish Length Limit Reached").isEmpty());
    // The fiftieth character reaches the limit, and the event records max_length 50.
    QTest::keyClick(field, Qt::Key_I);
    ASSERT_EQ(events("Wish Length Limit Reached").size(), 1);
    EXPECT_EQ(events("Wish Length Limit Reached")[0].value("max_length"), 50);
    EXPECT_TRUE(talk->didHitLengthLimit());
    // A fifty-first character is refused.
    QTest::keyClick(field, Qt::Key_J);
    EXPECT_EQ(talk->text(), QString(50, QLatin1Char('i')));
    // Deleting and typing again in the same attempt: no second event.
    QTest::keyClick(field, Qt::Key_Backspace);
    // Deleting one character and typing it again reaches the limit a second time in the same
    // attempt, but records no second event.
    QTest::keyClick(field, Qt::Key_I);
    EXPECT_EQ(talk->text(), QString(50, QLatin1Char('i')));
    EXPECT_EQ(events("Wish Length Limit Reached").size(), 1);

    QTest::mouseClick(talk->textSubmitButton(), Qt::LeftButton, {}, QPoint(16, 16));
    ASSERT_EQ(events("Wish Created").size(), 1);
    EXPECT_EQ(events("Wish Created")[0].value("hit_length_limit"), true);
    EXPECT_EQ(events("Wish Created")[0].value("submit_method"), "button");
    EXPECT_EQ(events("Wish Created")[0].value("text_length"), 50);
    // Submitting resets the limit flag for the next attempt.
    EXPECT_FALSE(talk->didHitLengthLimit());
}

TEST_F(TalkViewTest, TheButtonCommitsTheSyllableFirstAndLeavesTheFieldEmpty)
{
    struct Case {
        const char *name;
        QString typed;
        QString composing;
        QString stored;
    };
    const QString full(50, QLatin1Char('i'));
    // In the second case the field is already full, so the composing syllable does not fit and the
    // stored text stays at 50 characters.
    const QList<Case> cases{
        {"room for it", QStringLiteral("소"), QStringLiteral("원"), QStringLiteral("소원")},
        {"a full field", full, QStringLiteral("소"), full},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make();
        const qsizetype before = state->wishes().size();
        commit(field, c.typed);
        preedit(field, c.composing);
        ASSERT_TRUE(talk->inputField()->isComposing());
        QTest::mouseClick(talk->textSubmitButton(), Qt::LeftButton, {}, QPoint(16, 16));
        ASSERT_EQ(state->wishes().size(), before + 1);
        EXPECT_EQ(state->wishes().last().text, c.stored);
        EXPECT_EQ(events("Wish Created").last().value("submit_method"), "button");
        // The field is as empty as the composer says.
        EXPECT_FALSE(talk->inputField()->isComposing());
        EXPECT_EQ(talk->text(), QString());
        EXPECT_EQ(talk->inputField()->text(), QString());
        EXPECT_EQ(field->toPlainText(), QString());
        pressReturn();
        // The field really is empty, so this press stores no second wish.
        EXPECT_EQ(state->wishes().size(), before + 1) << "a second Return stores nothing";
    }
}

TEST_F(TalkViewTest, TheComposerMovesBetweenItsHeightsOnTheModeSpring)
{
    AnimatedValue *height = talk->composerHeight();
    // The frame timer is off, so the test moves time itself with step.
    height->setFrameTimerEnabled(false);
    EXPECT_EQ(height->value(), 44);
    const Spring spring{0.24, 0.8};
    for (const auto &[to, from, target] :
         {std::tuple{TalkView::InputMode::drawing, 44.0, 88.0}, std::tuple{TalkView::InputMode::text, 88.0, 44.0}}) {
        talk->setMode(to);
        EXPECT_EQ(talk->composerRect().height(), target);
        EXPECT_TRUE(height->isAnimating());
        EXPECT_EQ(height->value(), from) << "no jump";
        height->step(0.06);
        // After 0.06 s the height is the starting height plus the remaining distance times
        // spring.value(0.06). For 44 → 88 that is 44 + 44 × spring.value(0.06).
        const qreal expected = from + (target - from) * spring.value(0.06);
        EXPECT_NEAR(height->value(), expected, 0.01);
        QWidget *shown = to == TalkView::InputMode::drawing ? talk->drawingSubmitButton()->parentWidget()
                                                            : talk->textSubmitButton()->parentWidget();
        // The visible mode's frame is 4 taller than the composer while it animates.
        EXPECT_NEAR(shown->height(), expected + 4, 1) << "the frame follows";
        // Two seconds is enough for the spring to land exactly on the target.
        height->step(2);
        EXPECT_EQ(height->value(), target);
        EXPECT_EQ(shown->height(), target + 4);
    }
}

TEST_F(TalkViewTest, TheHostsTextIsCutToFiftyCharacters)
{
    // Sixty characters are cut to 50, which counts as reaching the limit once.
    talk->setText(QString(60, QLatin1Char('i')));
    EXPECT_EQ(talk->text(), QString(50, QLatin1Char('i')));
    EXPECT_EQ(field->toPlainText(), QString(50, QLatin1Char('i')));
    EXPECT_EQ(events("Wish Length Limit Reached").size(), 1);
}

TEST_F(TalkViewTest, TheTextComposerGrowsWithTheTextUpToThreeLines)
{
    EXPECT_EQ(talk->estimatedTextLineCount(), 1); // the placeholder
    // The width of 272 is the 320-pixel view less 24 on each side. Each extra line adds 22 to the
    // height: 44, 66, 88.
    EXPECT_EQ(talk->composerRect().height(), 44);
    EXPECT_EQ(talk->composerRect().width(), 272);
    EXPECT_EQ(talk->textAreaRect().width(), 210);
    QTest::keyClicks(field, QStringLiteral("a"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(talk->estimatedTextLineCount(), 2);
    EXPECT_EQ(talk->composerRect().height(), 66);
    QTest::keyClicks(field, QStringLiteral("b"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, QStringLiteral("c"));
    EXPECT_EQ(talk->composerRect().height(), 88);
    // A fourth line is refused by the field; the composer stays at 88.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(talk->text(), QStringLiteral("a\nb\nc"));
    EXPECT_EQ(talk->composerRect().height(), 88);
    // The field sits inside the composer, 14 from the left and 11 from the top.
    const QRect fieldRect(talk->inputField()->mapTo(talk, QPoint(0, 0)), talk->inputField()->size());
    // The field sits 14 in from the composer's left edge, which is itself 24 in from the view's
    // edge.
    EXPECT_EQ(fieldRect.topLeft(), QPoint(24 + 14, qRound(talk->composerRect().top()) + 11));
    EXPECT_LE(fieldRect.bottom(), talk->composerRect().bottom());
}

TEST_F(TalkViewTest, SwitchingModesIsCountedAndKeepsBothContents)
{
    QTest::keyClicks(field, QStringLiteral("hi"));
    clickSwitch(true);
    EXPECT_EQ(talk->mode(), TalkView::InputMode::drawing);
    // A click on the mode already shown records no switch.
    clickSwitch(true); // the current mode: nothing
    clickSwitch(false);
    EXPECT_EQ(talk->mode(), TalkView::InputMode::text);
    const QList<QJsonObject> switched = events("Wish Input Mode Switched");
    ASSERT_EQ(switched.size(), 2);
    const QJsonObject first{{"to_mode", "drawing"}, {"had_content", true}, {"switch_count", 1}};
    // The drawing was empty when the view switched back to text, so had_content is false, while
    // the switch count reaches 2.
    const QJsonObject second{{"to_mode", "text"}, {"had_content", false}, {"switch_count", 2}};
    EXPECT_EQ(only(switched[0], first), first);
    EXPECT_EQ(only(switched[1], second), second);
    EXPECT_EQ(talk->text(), QStringLiteral("hi"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("hi"));

    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), field); // the text field took the keyboard back
    pressReturn();
    ASSERT_EQ(events("Wish Created").size(), 1);
    EXPECT_EQ(events("Wish Created")[0].value("mode_switch_count"), 2);
    // The count goes into the wish and then resets to 0 for the next attempt.
    EXPECT_EQ(talk->modeSwitchCount(), 0);
}

TEST_F(TalkViewTest, SwitchingFromADrawingReportsItsContent)
{
    clickSwitch(true);
    // A one-point stroke counts as content, while the trailing empty stroke does not.
    talk->setDrawingStrokes({stroke({{5, 5}}), DrawingStroke{}});
    clickSwitch(false);
    const QList<QJsonObject> switched = events("Wish Input Mode Switched");
    ASSERT_EQ(switched.size(), 2);
    EXPECT_EQ(switched[1].value("had_content"), true);
    EXPECT_EQ(talk->drawingStrokes().size(), 2); // kept
}

TEST_F(TalkViewTest, AOnePointDrawingCanBeSubmittedWithReturn)
{
    clickSwitch(true);
    QApplication::processEvents();
    // In drawing mode, focus goes to the submit key, which catches Return.
    ASSERT_EQ(window->focusWidget(), talk->submitKey());
    DrawingWishCanvas *pad = talk->drawingCanvas();
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(40, 30));
    // A click makes a one-point stroke followed by an empty stroke. The stored wish drops the
    // empty one.
    ASSERT_EQ(talk->drawingStrokes(), (QList<DrawingStroke>{stroke({{40, 30}}), DrawingStroke{}}));
    EXPECT_TRUE(talk->canSubmitDrawing());
    EXPECT_TRUE(talk->drawingSubmitButton()->isPresent());
    EXPECT_TRUE(talk->clearButton()->isVisible());
    EXPECT_EQ(events("Wish Compose Started").value(0).value("input_mode"), "drawing");
    // The focus stayed with the key catcher: Return submits the drawing.
    QSignalSpy submitted(talk, &TalkView::submitted);
    pressReturn();
    ASSERT_EQ(state->wishes().size(), 1);
    const Wish wish = state->wishes().first();
    ASSERT_TRUE(wish.drawingStrokes);
    EXPECT_EQ(*wish.drawingStrokes, (QList<DrawingStroke>{stroke({{40, 30}})}));
    const QList<QJsonObject> created = events("Wish Created");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].value("input_mode"), "drawing");
    EXPECT_EQ(created[0].value("submit_method"), "return_key");
    EXPECT_EQ(created[0].value("stroke_count"), 1);
    EXPECT_EQ(created[0].value("point_count"), 1);
    // One switch to drawing happened in this attempt.
    EXPECT_EQ(created[0].value("mode_switch_count"), 1);
    EXPECT_FALSE(created[0].contains("text_length"));
    EXPECT_TRUE(talk->drawingStrokes().isEmpty());
    ASSERT_TRUE(submitted.wait(submitWaitMs));
    EXPECT_EQ(submitted[0][0].value<Wish>().id, wish.id);
}

TEST_F(TalkViewTest, ADrawingWithOnlyEmptyStrokesCannotBeSubmitted)
{
    clickSwitch(true);
    // Only empty strokes: neither Return nor a direct submitDrawing stores a wish, and no attempt
    // counts as started.
    talk->setDrawingStrokes({DrawingStroke{}, DrawingStroke{}});
    EXPECT_FALSE(talk->canSubmitDrawing());
    EXPECT_FALSE(talk->drawingSubmitButton()->isPresent());
    EXPECT_FALSE(talk->clearButton()->isVisible());
    pressReturn();
    talk->submitDrawing(QStringLiteral("button"));
    EXPECT_TRUE(state->wishes().isEmpty());
    EXPECT_TRUE(events("Wish Created").isEmpty());
    EXPECT_TRUE(events("Wish Compose Started").isEmpty());
}

TEST_F(TalkViewTest, DrawnStrokesAreCountedAndClearingIsRecorded)
{
    clickSwitch(true);
    talk->setDrawingStrokes(
        {stroke({{1, 1}, {2, 2}}), DrawingStroke{}, stroke({{3, 3}, {4, 4}, {5, 5}}), DrawingStroke{}});
    QTest::mouseClick(talk->clearButton(), Qt::LeftButton);
    ASSERT_EQ(events("Wish Drawing Cleared").size(), 1);
    // Only the two non-empty strokes are counted.
    EXPECT_EQ(events("Wish Drawing Cleared")[0].value("stroke_count"), 2);
    EXPECT_TRUE(talk->drawingStrokes().isEmpty());
    EXPECT_TRUE(talk->drawingCanvas()->strokes().isEmpty());

    talk->setDrawingStrokes(
        {stroke({{1, 1}, {2, 2}}), DrawingStroke{}, stroke({{3, 3}, {4, 4}, {5, 5}}), DrawingStroke{}});
    QTest::mouseClick(talk->drawingSubmitButton(), Qt::LeftButton, {}, QPoint(16, 16));
    const QList<QJsonObject> created = events("Wish Created");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].value("stroke_count"), 2);
    // The points are 2 + 3 = 5, counted over the non-empty strokes.
    EXPECT_EQ(created[0].value("point_count"), 5);
    EXPECT_EQ(created[0].value("submit_method"), "button");
}

TEST_F(TalkViewTest, LeavingMidAttemptRecordsAbandonAndComingBackStartsAnew)
{
    analytics->setCurrentScreen(QStringLiteral("tower"));
    talk->hide();
    talk->show();
    // Appearing sets the current screen to "talk".
    EXPECT_EQ(analytics->currentScreen(), "talk");

    QTest::keyClicks(field, QStringLiteral("abc "));
    clickSwitch(true);
    talk->hide();
    const QList<QJsonObject> abandoned = events("Wish Compose Abandoned");
    ASSERT_EQ(abandoned.size(), 1);
    // text_length counts the untrimmed "abc ", which is 4, and the mode is the one shown at the
    // moment of leaving.
    const QJsonObject expected{{"input_mode", "drawing"},
                               {"text_length", 4},
                               {"stroke_count", 0},
                               {"mode_switch_count", 1},
                               {"seconds_spent", 0}};
    EXPECT_EQ(only(abandoned[0], expected), expected);
    // The attempt ends, but the typed text stays in the view.
    EXPECT_FALSE(talk->composeStartedAt());
    EXPECT_EQ(talk->text(), QStringLiteral("abc ")); // the view state stays

    talk->show();
    clickSwitch(false);
    QTest::keyClicks(field, QStringLiteral("d"));
    // Typing after coming back starts a second attempt.
    EXPECT_EQ(events("Wish Compose Started").size(), 2);
}

TEST_F(TalkViewTest, ClosingThePanelWindowIsNotLeavingTheScreen)
{
    QTest::keyClicks(field, QStringLiteral("abc"));
    window->hide();
    window->show();
    EXPECT_TRUE(events("Wish Compose Abandoned").isEmpty());
    // The attempt is still running after the window hides and shows again.
    EXPECT_TRUE(talk->composeStartedAt());
    // Deleting the view mid-attempt is leaving it.
    delete talk;
    EXPECT_EQ(events("Wish Compose Abandoned").size(), 1);
}

TEST_F(TalkViewTest, TheFirstWishOfTheWeekAfterEarlierWeeks)
{
    Wish old;
    old.id = QUuid::createUuid();
    old.text = QStringLiteral("old");
    // The old wish is 30 days back, so the total is 2 while this week's count is 1.
    old.createdAt = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc().addDays(-30));
    state->setWishes({old});
    QTest::keyClicks(field, QStringLiteral("new"));
    pressReturn();
    const QList<QJsonObject> created = events("Wish Created");
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].value("total_wish_count"), 2);
    EXPECT_EQ(created[0].value("is_first_wish"), false);
    EXPECT_EQ(created[0].value("this_week_wish_count"), 1);
    EXPECT_EQ(created[0].value("is_first_wish_this_week"), true);
}

TEST_F(TalkViewTest, TheHostChoosesTheFirstComposer)
{
    EXPECT_EQ(talk->mode(), TalkView::InputMode::text);
    EXPECT_FALSE(talk->modeSwitch()->isDrawing());
    make(TalkView::InputMode::drawing);
    EXPECT_EQ(talk->mode(), TalkView::InputMode::drawing);
    EXPECT_TRUE(talk->modeSwitch()->isDrawing());
    EXPECT_EQ(talk->composerRect().height(), 88);
    EXPECT_TRUE(talk->drawingCanvas()->isVisible());
    EXPECT_FALSE(talk->inputField()->isVisible());
    // Starting there is not a switch.
    EXPECT_EQ(talk->modeSwitchCount(), 0);
    EXPECT_TRUE(events(QStringLiteral("Wish Input Mode Switched")).isEmpty());
}

TEST_F(TalkViewTest, TheModeSwitchIsOneAccessibleElementWithItsValue)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(talk->modeSwitch());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("입력 방식"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("글"));
    clickSwitch(true);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("그림"));
    EXPECT_EQ(talk->textSubmitButton()->accessibleName(), QStringLiteral("속닥이기"));
    EXPECT_EQ(talk->modeSwitch()->size(), QSize(88, 40));
    // The switch is 24 from the right edge and 8 from the bottom. QRect::bottomRight is inclusive,
    // hence the −1.
    EXPECT_EQ(talk->modeSwitch()->geometry().bottomRight(), QPoint(320 - 24 - 1, 378 - 8 - 1));
}

TEST_F(TalkViewTest, SecondsSpentAreWholeSecondsSinceTheAttemptBegan)
{
    // The clock is fixed. 75.9 s of elapsed time is recorded as 75, so fractions are truncated,
    // not rounded.
    FixedClock clock{"Asia/Seoul", 2026, 3, 4, 21, 0, 0};
    QTest::keyClicks(field, QStringLiteral("a"));
    clock.set(clock.now().addMSecs(75900));
    talk->hide();
    ASSERT_EQ(events("Wish Compose Abandoned").size(), 1);
    EXPECT_EQ(events("Wish Compose Abandoned")[0].value("seconds_spent"), 75);

    talk->show();
    QTest::keyClicks(field, QStringLiteral("b"));
    // The second attempt starts when "b" is typed, so 9 s are recorded. The text is "ab", since
    // the earlier "a" stayed in the field.
    clock.set(clock.now().addSecs(9));
    pressReturn();
    ASSERT_EQ(events("Wish Created").size(), 1);
    EXPECT_EQ(events("Wish Created")[0].value("seconds_spent"), 9);
    EXPECT_EQ(events("Wish Created")[0].value("text_length"), 2);
}

TEST_F(TalkViewTest, ComingBackToTheScreenGivesTheComposerTheKeyboard)
{
    ASSERT_EQ(window->focusWidget(), field);
    auto *elsewhere = new QWidget(window);
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->setGeometry(0, 0, 10, 10);
    talk->hide();
    elsewhere->show();
    elsewhere->setFocus();
    // Closing and opening the panel window is not coming back.
    window->hide();
    window->show();
    QApplication::processEvents();
    // The window's hide and show leave the focus where it was.
    EXPECT_EQ(window->focusWidget(), elsewhere);
    talk->show();
    QApplication::processEvents();
    // Showing the screen again gives the text field the keyboard.
    EXPECT_EQ(window->focusWidget(), field);

    clickSwitch(true);
    talk->hide();
    elsewhere->setFocus();
    talk->show();
    QApplication::processEvents();
    // In drawing mode the key catcher gets focus instead.
    EXPECT_EQ(window->focusWidget(), talk->submitKey());
}

TEST_F(TalkViewTest, GivenLessThanItsHeightTheLayoutIsCentredAndClippedNotSqueezed)
{
    const QRectF composer = talk->composerRect();
    const QRect modeSwitch = talk->modeSwitch()->geometry();
    const QRectF rock = talk->rockRect();
    ASSERT_FALSE(QRectF(modeSwitch).intersects(composer));
    // What is left of the panel's 400 under the header and footer.
    for (const int height : {308, 340}) {
        SCOPED_TRACE(height);
        talk->resize(320, height);
        // Everything moves by half of the height shortfall, so the layout stays centred and is
        // clipped rather than squeezed. The switch's integer geometry moves by that shift rounded
        // with lround.
        const qreal shift = (height - TalkView::screenHeight) / 2.0;
        EXPECT_EQ(talk->rockRect(), rock.translated(0, shift));
        EXPECT_EQ(talk->composerRect(), composer.translated(0, shift));
        EXPECT_EQ(talk->modeSwitch()->geometry(), modeSwitch.translated(0, int(std::lround(shift))));
        EXPECT_FALSE(QRectF(talk->modeSwitch()->geometry()).intersects(talk->composerRect()));
    }
}
