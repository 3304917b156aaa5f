/*
 * Drives the tower screen through its public widgets and accessors: opening rocks and sizing the
 * card, the three-tap breaking and its burst, the week picker and week offsets, the tall toggle,
 * and what the first show opens. Each test fills AppState with wishes timed on a fixed Berlin
 * clock, builds a 320-wide view with show(), taps rocks at their centres and waits with qWaitFor
 * for animations. Analytics events and profile updates queued since SetUp are then compared key by
 * key.
 */
#include "Views/Tower/TowerView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Render/Animation.h"
#include "Render/Theme.h"
#include "RockPile.h"
#include "Views/Controls/ChipButton.h"
#include "Views/Tower/RockPileView.h"
#include "Views/Tower/TowerRockArea.h"

#include "FixedClock.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TowerViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        // Queue lengths are noted after start(), so events() and the profile checks see only what
        // is recorded during the test.
        analytics.start();
        state.setAnalytics(&analytics);
        seenEvents = analytics.queue().size();
        seenProfiles = analytics.profileQueue().size();
    }
    // Drops the view before the state and analytics it was built on.
    void TearDown() override { view.reset(); }

    Wish wishAt(const QDateTime &when, const QString &text = QStringLiteral("소원"), double seed = 0.5) const
    {
        // A fresh UUID keeps every wish distinct; the fields other than text, time and seed are
        // left empty.
        return Wish{QUuid::createUuid(), text, Timestamp::fromDateTime(when), std::nullopt, seed, std::nullopt};
    }
    QList<Wish> wishesAt(const QDateTime &when, int count) const
    {
        QList<Wish> list;
        for (int i = 0; i < count; ++i)
            list.append(wishAt(when.addSecs(i), QStringLiteral("소원 %1").arg(i), 0.1 + 0.8 * i / count));
        return list;
    }

    void show(int height = 378, std::optional<QDateTime> weekStart = std::nullopt,
              std::optional<QUuid> highlight = std::nullopt, bool opensFirstRock = false)
    {
        // Any earlier view is replaced; the options are set before the first show because that
        // show decides which rock opens.
        view = std::make_unique<TowerView>(state, analytics);
        view->setOpensFirstRock(opensFirstRock);
        view->setSelectedWeekStart(weekStart);
        view->setHighlightID(highlight);
        view->resize(320, height);
        view->show();
    }

    QAbstractButton *button(const char *name) const { return view->findChild<QAbstractButton *>(name); }
    QWidget *part(const char *name) const { return view->findChild<QWidget *>(name); }
    QList<QAbstractButton *> weekRows() const
    {
        QList<QAbstractButton *> rows;
        for (QAbstractButton *row : view->findChildren<QAbstractButton *>(QStringLiteral("weekRow"))) {
            // Hidden rows are skipped, so only rows the dropdown shows are counted.
            if (!row->isHidden())
                rows.append(row);
        }
        return rows;
    }

    void tapRock(int index)
    {
        // Clicks the pile widget at the rock's centre, in the pile's own coordinates.
        QTest::mouseClick(view->pile(), Qt::LeftButton, {}, view->pile()->rockCenter(index).toPoint());
    }
    int indexOf(const QUuid &id) const
    {
        const QList<Wish> &wishes = view->pile()->wishes();
        for (int i = 0; i < wishes.size(); ++i) {
            if (wishes[i].id == id)
                return i;
        }
        return -1;
    }
    void tapWish(const QUuid &id) { tapRock(indexOf(id)); }
    // Clicks the view at a fixed point that these tests use as empty space.
    void tapBackground() { QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(300, 200)); }

    // The view's events since the test began: names, and the properties of one.
    QStringList events() const
    {
        QStringList names;
        for (qsizetype i = seenEvents; i < analytics.queue().size(); ++i)
            names.append(analytics.queue()[i][QStringLiteral("event")].toString());
        return names;
    }
    QJsonObject properties(const QString &event) const
    {
        // Searches from the newest entry back to seenEvents, so the latest matching event wins; an
        // empty object comes back if none matched.
        for (qsizetype i = analytics.queue().size() - 1; i >= seenEvents; --i) {
            if (analytics.queue()[i][QStringLiteral("event")].toString() == event)
                return analytics.queue()[i][QStringLiteral("properties")].toObject();
        }
        return {};
    }
    // Only the keys `expected` names.
    static QJsonObject only(const QJsonObject &all, const QJsonObject &expected)
    {
        QJsonObject picked;
        // A key absent from all comes back as an undefined value, so the comparison with expected
        // then fails; the values in expected are placeholders and only their keys matter.
        for (auto it = expected.begin(); it != expected.end(); ++it)
            picked.insert(it.key(), all.value(it.key()));
        return picked;
    }

    bool settle(int ms = 5000)
    {
        // True once both the pile's animations and the view's burst have finished, false if the
        // time limit (5 seconds by default) runs out first.
        return QTest::qWaitFor([this] { return !view->pile()->isAnimating() && !view->isShattering(); }, ms);
    }

    TemporaryDataHome home;
    FixedClock clock{"Europe/Berlin", 2025, 3, 12, 12, 0}; // a Wednesday
    Analytics analytics{Analytics::Environment{QStringLiteral("0123456789abcdef0123456789abcdef"),
                                               QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("1.0.0"),
                                               QStringLiteral("6.1.0"), QStringLiteral("Test")}};
    AppState state;
    std::unique_ptr<TowerView> view;
    qsizetype seenEvents = 0;
    qsizetype seenProfiles = 0;
};

TEST_F(TowerViewTest, CardHeightFollowsTheRowsOfTheText)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    struct Case {
        QString text;
        qreal height;
    };
    // The cases fix 28 characters and 22 pixels per row over a 24-pixel base: 28 'a' give 46, 29
    // give 68, 56 syllables give 68 and 57 give 90. Each newline starts a row, a blank line
    // included, and empty text still takes one row.
    const Case cases[] = {
        {QString(28, QLatin1Char('a')), 46},  {QString(29, QLatin1Char('a')), 68}, {QString(56, QChar(0xAC00)), 68},
        {QString(57, QChar(0xAC00)), 90},     {family.repeated(28), 46}, // one character each, however many code points
        {QStringLiteral("한 줄\n두 줄"), 68}, {QStringLiteral("하나\n\n셋"), 90},  {QStringLiteral(""), 46},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TowerView::wishCardHeight(Wish{QUuid(), c.text, {}, std::nullopt, 0.5, std::nullopt}), c.height)
            << c.text.toStdString();
    // A drawn wish always takes three rows, even with no strokes.
    EXPECT_EQ(TowerView::wishCardHeight(Wish{QUuid(), Wish::drawingText, {}, QList<DrawingStroke>{}, 0.5, {}}), 90);

    // Dates show as year.month.day hour:minute in the clock's local time.
    EXPECT_EQ(TowerView::dateString(Timestamp::fromDateTime(clock.local(2025, 3, 7, 21, 5))),
              QStringLiteral("2025.03.07 21:05"));
}

TEST_F(TowerViewTest, OpeningARockRecordsItAndShowsItsCard)
{
    // Made on Monday: two days old. One short text, one long, one drawn.
    const QDateTime monday = clock.local(2025, 3, 10, 9, 30);
    Wish drawn = wishAt(monday.addSecs(2), Wish::drawingText, 0.7);
    drawn.drawingStrokes = QList<DrawingStroke>{{{{10, 10}, {60, 40}}}};
    const QList<Wish> wishes{wishAt(monday, QStringLiteral("짧은 소원"), 0.3),
                             wishAt(monday.addSecs(1), QString(40, QChar(0xAC00)), 0.6), drawn};
    state.setWishes(wishes);
    show();
    EXPECT_FALSE(part("wishCard")->isVisible());
    // With no card open the area takes the view height less fixed margins: 378 - 4 - 4 - 28 = 342.
    EXPECT_EQ(part("rockArea")->height(), 378 - 4 - 4 - 28);

    const qreal heights[] = {46, 68, 90};
    for (int i = 0; i < 3; ++i) {
        tapWish(wishes[i].id);
        ASSERT_TRUE(view->selected());
        EXPECT_EQ(view->selected()->id, wishes[i].id);
        EXPECT_EQ(
            only(properties(QStringLiteral("Tower Rock Opened")),
                 {{"rock_age_days", 0}, {"has_drawing", 0}, {"week_offset", 0}, {"tower_wish_count", 0}}),
            QJsonObject({{"rock_age_days", 2}, {"has_drawing", i == 2}, {"week_offset", 0}, {"tower_wish_count", 3}}));
        // The card's height plus 38 comes out of the area: for the 46-pixel card, 378 - 4 - 10 -
        // 84 = 280.
        EXPECT_EQ(view->rockAreaHeight(378), 378 - 4 - 10 - (heights[i] + 38));
        // At rest: the card sits on the footer, the area takes the rest.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return part("rockArea")->height() == 378 - 4 - 10 - (heights[i] + 38)
                && part("wishCard")->geometry().bottom() + 1 == 378 - 6 - 26 - 6;
        }));
        EXPECT_TRUE(part("wishCard")->isVisible());
        EXPECT_EQ(part("wishCard")->height(), heights[i]);
        EXPECT_EQ(part("wishCard")->width(), 272);
        // Only the current week's rocks can be broken.
        EXPECT_TRUE(button("deleteButton")->isVisible());
        EXPECT_EQ(button("deleteButton")->text(), QStringLiteral("돌 부수기"));
    }
    // Tapping the open rock records again; empty space closes the card.
    tapWish(wishes[2].id);
    // The three openings in the loop plus the repeated tap make four events.
    EXPECT_EQ(events().count(QStringLiteral("Tower Rock Opened")), 4);
    tapBackground();
    EXPECT_FALSE(view->selected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !part("wishCard")->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("rockArea")->height() == 378 - 4 - 4 - 28; }));
    // Closing the card records nothing, so the count stays at four.
    EXPECT_EQ(events().count(QStringLiteral("Tower Rock Opened")), 4);
}

TEST_F(TowerViewTest, BreakingARockWithThreeTapsDeletesItAndTheRocksAboveSlideDown)
{
    // Twelve rocks this week (A … L), one in an earlier week between them.
    const QList<Wish> week = wishesAt(clock.local(2025, 3, 10, 8, 0), 12);
    const Wish older = wishAt(clock.local(2025, 2, 20, 8, 0));
    QList<Wish> all = week;
    // The older week's wish sits at index 5 of the stored list, so the stored order and the
    // displayed week differ.
    all.insert(5, older);
    state.setWishes(all);
    show();

    tapWish(week[0].id);
    button("deleteButton")->click();
    // Clicking the chip puts the open rock into breaking mode, sets the first hint and relabels
    // the chip.
    EXPECT_EQ(view->breakingID(), week[0].id);
    EXPECT_EQ(view->breakHint(), QStringLiteral("돌을 세 번 두드려!"));
    EXPECT_EQ(button("deleteButton")->text(), QStringLiteral("그만두기"));
    const QString hints[] = {QStringLiteral("두 번 더 두드려!"), QStringLiteral("한 번 더!")};
    for (int tap = 1; tap <= 3; ++tap) {
        tapWish(week[0].id);
        // Each tap raises the crack stage in both the view and the pile; the third tap starts the
        // burst.
        EXPECT_EQ(view->crackStage(), tap);
        EXPECT_EQ(view->pile()->crackStage(), tap);
        if (tap < 3) {
            EXPECT_EQ(view->breakHint(), hints[tap - 1]);
        }
    }
    EXPECT_TRUE(view->isShattering());
    EXPECT_TRUE(view->pile()->isShattering());
    // The wish stays stored while the burst plays and is removed only after the rock has vanished.
    EXPECT_EQ(state.wishes().size(), 13);

    // The card closes and the rock vanishes, then the wish goes, then the
    // breaking ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->vanishing().has_value(); }, 2000));
    EXPECT_FALSE(view->selected());
    EXPECT_EQ(state.wishes().size(), 13);
    // Removal follows the vanishing, and breaking mode lasts until settle() sees the animations
    // end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.wishes().size() == 12; }, 2000));
    EXPECT_EQ(view->vanishing(), week[0].id);
    EXPECT_TRUE(view->isShattering());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(view->breakingID());
    EXPECT_FALSE(view->vanishing());
    EXPECT_EQ(view->crackStage(), 0);

    // F drops into the gap from row 1 and L from row 2 into F's seat; the
    // other week's wish stays where it was.
    const QList<Wish> expected = RockPile::collapsed(week, 0);
    QList<QUuid> ids, pileIds, expectedIds;
    for (const Wish &wish : state.wishes())
        ids.append(wish.id);
    for (const Wish &wish : view->pile()->wishes())
        pileIds.append(wish.id);
    for (const Wish &wish : expected)
        expectedIds.append(wish.id);
    EXPECT_EQ(pileIds, expectedIds);
    EXPECT_EQ(expected[0].id, week[5].id);
    EXPECT_EQ(expected[5].id, week[11].id);
    expectedIds.insert(5, older.id);
    EXPECT_EQ(ids, expectedIds);
    // A fresh pile given the expected order supplies the seat centres the collapsed pile must end
    // on.
    RockPileView reference;
    reference.setWishes(expected);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(view->pile()->placement(i).center, reference.placement(i).center) << i;

    // Only three events are recorded in all: the opening, the start and the breaking.
    EXPECT_EQ(events(), QStringList({"Tower Rock Opened", "Rock Break Started", "Rock Broken"}));
    EXPECT_EQ(only(properties(QStringLiteral("Rock Broken")),
                   {{"rock_age_days", 0},
                    {"has_drawing", 0},
                    {"week_offset", 0},
                    {"tower_wish_count_before", 0},
                    {"total_wish_count_before", 0}}),
              QJsonObject({{"rock_age_days", 2},
                           {"has_drawing", false},
                           {"week_offset", 0},
                           {"tower_wish_count_before", 12},
                           {"total_wish_count_before", 13}}));
    EXPECT_EQ(only(properties(QStringLiteral("Rock Break Started")), {{"tower_wish_count", 0}, {"has_drawing", 0}}),
              QJsonObject({{"tower_wish_count", 12}, {"has_drawing", false}}));
    // The profile: one more rock broken, then the summary.
    const QList<QJsonObject> &profiles = analytics.profileQueue();
    ASSERT_EQ(profiles.size(), seenProfiles + 2);
    EXPECT_EQ(profiles[seenProfiles][QStringLiteral("$add")].toObject(), QJsonObject({{"total_rocks_broken", 1}}));
    EXPECT_EQ(profiles[seenProfiles + 1][QStringLiteral("$set")][QStringLiteral("total_wish_count")].toInt(), 12);
}

TEST_F(TowerViewTest, BreakingTheLastRockEmptiesTheWeekAndFoldsTheTower)
{
    const Wish only = wishAt(clock.local(2025, 3, 11, 20, 0));
    state.setWishes({only});
    // A single Tuesday wish with the tower tall, in a 575-pixel view where the tall toggle shows.
    state.setTowerTall(true);
    show(575);
    EXPECT_TRUE(button("tallToggle")->isVisible());
    tapRock(0);
    button("deleteButton")->click();
    for (int tap = 0; tap < 3; ++tap)
        tapRock(0);
    // Removing the week's last wish also turns the tall setting off and hides the area, the toggle
    // and the card.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(state.wishes().isEmpty());
    EXPECT_FALSE(state.isTowerTall());
    EXPECT_FALSE(part("rockArea")->isVisible());
    EXPECT_FALSE(button("tallToggle")->isVisible());
    EXPECT_FALSE(part("wishCard")->isVisible());
}

TEST_F(TowerViewTest, TapsDuringTheBurstChangeNothing)
{
    const QList<Wish> week = wishesAt(clock.local(2025, 3, 10, 8, 0), 4);
    state.setWishes(week);
    show();
    tapWish(week[1].id);
    button("deleteButton")->click();
    for (int tap = 0; tap < 3; ++tap)
        tapWish(week[1].id);
    // Events are captured once the burst has begun; the later taps and the chip click must add
    // none.
    const QStringList before = events();
    tapWish(week[1].id);
    tapWish(week[1].id);
    // Nor can "그만두기" take the burst back.
    button("deleteButton")->click();
    EXPECT_EQ(view->crackStage(), 3);
    EXPECT_TRUE(view->isShattering());
    EXPECT_EQ(events(), before);

    // Opening another rock meanwhile does not stop the burst.
    tapWish(week[3].id);
    EXPECT_EQ(view->selected()->id, week[3].id);
    EXPECT_EQ(view->breakingID(), week[1].id);
    EXPECT_TRUE(view->isShattering());
    ASSERT_TRUE(settle());
    EXPECT_EQ(state.wishes().size(), 3);
    EXPECT_EQ(indexOf(week[1].id), -1);
}

TEST_F(TowerViewTest, CancellingOrOpeningAnotherRockAbandonsTheBreaking)
{
    const QList<Wish> week = wishesAt(clock.local(2025, 3, 10, 8, 0), 5);
    state.setWishes(week);
    show();

    // "그만두기" after one tap.
    tapWish(week[2].id);
    button("deleteButton")->click();
    // One tap, then cancel: the Cancelled event reports one tap done and the chip's label returns.
    tapWish(week[2].id);
    EXPECT_EQ(view->crackStage(), 1);
    button("deleteButton")->click();
    EXPECT_EQ(only(properties(QStringLiteral("Rock Break Cancelled")), {{"taps_done", 0}, {"rock_age_days", 0}}),
              QJsonObject({{"taps_done", 1}, {"rock_age_days", 2}}));
    EXPECT_FALSE(view->breakingID());
    EXPECT_EQ(view->crackStage(), 0);
    EXPECT_FALSE(view->pile()->breakingID());
    EXPECT_EQ(button("deleteButton")->text(), QStringLiteral("돌 부수기"));
    EXPECT_EQ(view->selected()->id, week[2].id); // the card stays open

    // Opening another rock while one is cracked: no event, the count resets.
    button("deleteButton")->click();
    tapWish(week[2].id);
    tapWish(week[2].id);
    EXPECT_EQ(view->crackStage(), 2);
    tapWish(week[0].id);
    EXPECT_EQ(view->selected()->id, week[0].id);
    EXPECT_FALSE(view->breakingID());
    EXPECT_EQ(view->crackStage(), 0);
    // A third start; closing the card then abandons it, again with no event, so Cancelled stays at
    // 1, Started reaches 3 and no wish is removed.
    button("deleteButton")->click();
    EXPECT_EQ(view->breakHint(), QStringLiteral("돌을 세 번 두드려!"));

    // Closing the card abandons it too.
    tapWish(week[0].id);
    tapBackground();
    EXPECT_FALSE(view->breakingID());
    EXPECT_EQ(events().count(QStringLiteral("Rock Break Cancelled")), 1);
    EXPECT_EQ(events().count(QStringLiteral("Rock Break Started")), 3);
    EXPECT_EQ(state.wishes().size(), 5);
}

TEST_F(TowerViewTest, PickingAnOlderWeekShowsItWithoutTheDeleteChip)
{
    const QList<Wish> current = wishesAt(clock.local(2025, 3, 10, 8, 0), 2);
    const QList<Wish> older = wishesAt(clock.local(2025, 2, 25, 8, 0), 3); // two weeks back
    state.setWishes(older + current);
    show();
    // The spy counts changes of the selected week; clicking the week already shown leaves it at
    // zero.
    QSignalSpy binding(view.get(), &TowerView::selectedWeekStartChanged);
    EXPECT_EQ(button("weekPicker")->text(), QStringLiteral("이번 주 돌탑"));

    button("weekPicker")->click();
    EXPECT_TRUE(view->isWeekPickerOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return part("weekDropdown")->isVisible(); }));
    // Two listed weeks give a 72-pixel dropdown.
    EXPECT_EQ(part("weekDropdown")->height(), 72);
    ASSERT_EQ(weekRows().size(), 2);

    // The week already shown: recorded, but nothing changes.
    weekRows()[0]->click();
    EXPECT_TRUE(view->isWeekPickerOpen());
    EXPECT_EQ(binding.size(), 0);
    EXPECT_EQ(
        only(properties(QStringLiteral("Tower Week Changed")),
             {{"to_is_current_week", 0}, {"to_wish_count", 0}, {"from_week_offset", 0}, {"available_week_count", 0}}),
        QJsonObject({{"to_is_current_week", true},
                     {"to_wish_count", 2},
                     {"from_week_offset", 0},
                     {"available_week_count", 2}}));

    weekRows()[1]->click();
    // The older week starts on Monday 24 February, two calendar weeks before the current Monday,
    // 10 March.
    const QDateTime olderStart = clock.local(2025, 2, 24);
    ASSERT_EQ(binding.size(), 1);
    EXPECT_EQ(binding.first().first().value<std::optional<QDateTime>>(), olderStart);
    EXPECT_EQ(view->selectedWeekStart(), olderStart);
    EXPECT_FALSE(view->isWeekPickerOpen());
    EXPECT_EQ(view->weekSnapshot().displayedWishes, older);
    EXPECT_EQ(view->weekOffset(), 2);
    EXPECT_FALSE(view->isShowingCurrentWeek());
    EXPECT_EQ(button("weekPicker")->text(), QStringLiteral("2주 전 돌탑"));
    EXPECT_EQ(only(properties(QStringLiteral("Tower Week Changed")),
                   {{"to_is_current_week", 0}, {"to_wish_count", 0}, {"from_week_offset", 0}}),
              QJsonObject({{"to_is_current_week", false}, {"to_wish_count", 3}, {"from_week_offset", 0}}));

    tapWish(older[1].id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("wishCard")->isVisible(); }));
    // Older weeks show the card without the delete chip, and the opening reports week offset 2.
    EXPECT_FALSE(button("deleteButton")->isVisible());
    EXPECT_EQ(properties(QStringLiteral("Tower Rock Opened"))[QStringLiteral("week_offset")].toInt(), 2);

    // Back to this week: the card closes, the binding reads none again.
    button("weekPicker")->click();
    weekRows()[0]->click();
    ASSERT_EQ(binding.size(), 2);
    // Returning to the current week emits an empty value rather than the current Monday, and
    // closes the card.
    EXPECT_FALSE(binding.last().first().value<std::optional<QDateTime>>());
    EXPECT_FALSE(view->selected());
    EXPECT_TRUE(view->isShowingCurrentWeek());
    EXPECT_EQ(properties(QStringLiteral("Tower Week Changed"))[QStringLiteral("from_week_offset")].toInt(), 2);
}

TEST_F(TowerViewTest, TheWeekListShowsAtMostFourRowsAndEmptySpaceClosesIt)
{
    QList<Wish> wishes;
    // One wish in each of six consecutive weeks, all on Tuesdays.
    for (int week = 0; week < 6; ++week)
        wishes.append(wishAt(clock.local(2025, 3, 11).addDays(-7 * week)));
    state.setWishes(wishes);
    show();
    button("weekPicker")->click();
    // It slides down to 32 below the picker's top.
    const QPoint anchor = button("weekPicker")->geometry().topLeft() + QPoint(0, 32);
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("weekDropdown")->geometry().topLeft() == anchor; }));
    // Six rows are listed but the height is capped at four: 72 for two rows and 136 for four both
    // fit 8 plus 32 per row.
    EXPECT_EQ(part("weekDropdown")->height(), 136);
    EXPECT_EQ(weekRows().size(), 6);
    tapBackground();
    EXPECT_FALSE(view->isWeekPickerOpen());
    EXPECT_FALSE(part("weekDropdown")->isVisible());
}

TEST_F(TowerViewTest, ANewWishWhileTheTowerIsShownOpensItInTheCurrentWeek)
{
    // A tall week, shown scrolled to its bottom, then an older week.
    QList<Wish> wishes = wishesAt(clock.local(2025, 3, 10, 8, 0), 40);
    const Wish older = wishAt(clock.local(2025, 3, 1, 8, 0));
    wishes.prepend(older);
    state.setWishes(wishes);
    show();
    // Forty wishes make the pile taller than the area, which opens scrolled to the bottom, at its
    // maximum offset.
    auto *area = view->rockArea();
    EXPECT_GT(area->maximumOffset(), 0);
    EXPECT_EQ(area->offset(), area->maximumOffset());
    view->setSelectedWeekStart(clock.local(2025, 2, 24));
    EXPECT_EQ(view->weekSnapshot().displayedWishes, QList<Wish>{older});
    button("weekPicker")->click();

    QSignalSpy binding(view.get(), &TowerView::selectedWeekStartChanged);
    // Adding and highlighting a wish while an older week and the picker are open returns to the
    // current week, closes the picker, opens the new rock and scrolls the area to 0.
    const std::optional<Wish> made = state.addWish(QStringLiteral("새 소원"));
    ASSERT_TRUE(made);
    view->setHighlightID(made->id);
    ASSERT_EQ(binding.size(), 1);
    EXPECT_FALSE(binding.first().first().value<std::optional<QDateTime>>());
    EXPECT_FALSE(view->selectedWeekStart());
    EXPECT_FALSE(view->isWeekPickerOpen());
    EXPECT_TRUE(view->isShowingCurrentWeek());
    ASSERT_TRUE(view->selected());
    EXPECT_EQ(view->selected()->id, made->id);
    EXPECT_EQ(view->pile()->selectedID(), made->id);
    EXPECT_TRUE(view->isFocusingNewRock());
    // The new rock is the top of the pile, where the area now starts.
    EXPECT_EQ(area->offset(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("wishCard")->isVisible(); }));
}

TEST_F(TowerViewTest, WeekOffsetCountsCalendarWeeksAcrossNewYear)
{
    // Wednesday 7 January 2026; the wish is from the week of 22 December,
    // which the week-of-year numbers would call week 52 against week 2.
    FixedClock newYear("Europe/Berlin", 2026, 1, 7, 10, 0);
    const Wish december = wishAt(newYear.local(2025, 12, 24, 18, 0));
    state.setWishes({december, wishAt(newYear.local(2026, 1, 6, 9, 0))});
    show(378, newYear.local(2025, 12, 22));
    EXPECT_EQ(view->weekSnapshot().displayedWishes, QList<Wish>{december});
    // From Monday 22 December to the current Monday, 5 January, is two calendar weeks; the picker
    // label and the Expanded event report the same offset.
    EXPECT_EQ(view->weekOffset(), 2);
    EXPECT_EQ(button("weekPicker")->text(), QStringLiteral("2주 전 돌탑"));

    // The toggle flips the tall setting in AppState and relabels itself; each direction records
    // its own event.
    button("tallToggle")->click();
    EXPECT_TRUE(state.isTowerTall());
    EXPECT_EQ(button("tallToggle")->text(), QStringLiteral("접기"));
    EXPECT_EQ(only(properties(QStringLiteral("Tower Expanded")), {{"tower_wish_count", 0}, {"week_offset", 0}}),
              QJsonObject({{"tower_wish_count", 1}, {"week_offset", 2}}));
    button("tallToggle")->click();
    EXPECT_FALSE(state.isTowerTall());
    EXPECT_EQ(button("tallToggle")->text(), QStringLiteral("길게 보기"));
    EXPECT_EQ(events(), QStringList({"Tower Expanded", "Tower Collapsed"}));

    // A week after the current one (the clock was set back) counts as 0.
    newYear.set(newYear.local(2025, 12, 10, 12, 0));
    // Clearing first makes the next call set a value different from the one held.
    view->setSelectedWeekStart(std::nullopt);
    view->setSelectedWeekStart(newYear.local(2025, 12, 22));
    EXPECT_EQ(view->weekSnapshot().displayedWishes, QList<Wish>{december});
    EXPECT_EQ(view->weekOffset(), 0);
}

TEST_F(TowerViewTest, AnEmptyWeekShowsTheEmptyState)
{
    state.setWishes({wishAt(clock.local(2025, 2, 12, 8, 0))}); // only an older week
    show();
    EXPECT_TRUE(view->weekSnapshot().displayedWishes.isEmpty());
    // With no wishes this week the area and tall toggle hide while the picker stays, and a
    // background tap selects nothing.
    EXPECT_FALSE(part("rockArea")->isVisible());
    EXPECT_FALSE(button("tallToggle")->isVisible());
    EXPECT_TRUE(button("weekPicker")->isVisible());
    EXPECT_EQ(button("weekPicker")->text(), QStringLiteral("이번 주 돌탑"));
    tapBackground();
    EXPECT_FALSE(view->selected());
}

TEST_F(TowerViewTest, TheFirstShowOpensTheHighlightOrTheFirstRockOnRequest)
{
    const QList<Wish> week = wishesAt(clock.local(2025, 3, 10, 8, 0), 3);
    const Wish older = wishAt(clock.local(2025, 3, 1, 8, 0));
    state.setWishes(week + QList<Wish>{older});

    // The new wish: opened, and dropped onto the pile.
    view = std::make_unique<TowerView>(state, analytics);
    view->setHighlightID(week[2].id);
    view->setDropID(week[2].id);
    view->resize(320, 378);
    view->show();
    EXPECT_EQ(view->selected()->id, week[2].id);
    EXPECT_EQ(view->pile()->dropID(), week[2].id);
    EXPECT_GT(view->pile()->remainingFall(), 80);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->pile()->remainingFall() == 0; }));

    // A highlight outside the displayed week opens nothing.
    show(378, std::nullopt, older.id);
    // The older wish is outside the displayed week, so nothing opens.
    EXPECT_FALSE(view->selected());

    // Rendered without ever being shown (a screenshot): the same.
    TowerView shot(state, analytics);
    shot.setHighlightID(week[1].id);
    shot.resize(320, 378);
    QImage image(320, 378, QImage::Format_ARGB32_Premultiplied);
    shot.render(&image);
    EXPECT_EQ(shot.weekSnapshot().displayedWishes, week);
    EXPECT_EQ(shot.selected()->id, week[1].id);
    EXPECT_TRUE(shot.rockArea()->isVisibleTo(&shot));

    // The host's preset opens the first rock, but never over the highlight.
    show(378, std::nullopt, std::nullopt, true);
    EXPECT_EQ(view->selected()->id, week[0].id);
    show(378, std::nullopt, week[2].id, true);
    EXPECT_EQ(view->selected()->id, week[2].id);
    show();
    EXPECT_FALSE(view->selected());
    // None of these first-show openings recorded an event.
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(TowerViewTest, ARockThatBurstIsDeletedEvenWhenTheViewGoesFirst)
{
    const QList<Wish> week = wishesAt(clock.local(2025, 3, 10, 8, 0), 3);
    state.setWishes(week);
    show();
    tapWish(week[0].id);
    button("deleteButton")->click();
    for (int tap = 0; tap < 3; ++tap)
        tapWish(week[0].id);
    // Destroying the view mid-burst still deletes the wish, and the remaining order then starts
    // with week[2].
    view.reset();
    ASSERT_EQ(state.wishes().size(), 2);
    EXPECT_EQ(state.wishes()[0].id, week[2].id);
}

} // namespace

TEST_F(TowerViewTest, StartingAndCancellingTheBreakingEaseTheFooterOver)
{
    const QList<Wish> week = wishesAt(clock.local(2025, 3, 10, 8, 0), 3);
    state.setWishes(week);
    show();
    tapWish(week[1].id);
    AnimatedValue *look = view->breakingLook();
    // The frame timer is stopped so that step() alone advances the easing and each value can be
    // computed exactly.
    look->setFrameTimerEnabled(false);
    auto *chip = static_cast<ChipButton *>(button("deleteButton"));
    // The breaking look eases in and out over 0.15 seconds.
    const Animation ease = Animation::easeInOut(0.15);
    struct Leg {
        const char *name;
        double from, to;
        QColor fillFrom, fillTo;
    };
    for (const Leg &leg :
         {Leg{"start", 0, 1, Theme::paper(), Theme::ink()}, Leg{"cancel", 1, 0, Theme::ink(), Theme::paper()}}) {
        SCOPED_TRACE(leg.name);
        // With the card open, the first click starts breaking and the second cancels it, each leg
        // starting where the last one ended.
        chip->click();
        EXPECT_EQ(look->value(), leg.from) << "no jump";
        EXPECT_EQ(look->target(), leg.to);
        EXPECT_EQ(chip->fill(), leg.fillFrom);
        look->step(0.05);
        // After 0.05 seconds the value is the eased fraction of the way, and the chip's fill lies
        // strictly between the two colours.
        const double expected = leg.from + (leg.to - leg.from) * ease.value(0.05);
        EXPECT_NEAR(look->value(), expected, 1e-6);
        EXPECT_NE(chip->fill(), leg.fillFrom);
        EXPECT_NE(chip->fill(), leg.fillTo);
        // 0.05 plus 0.1 completes the 0.15-second ease, landing exactly on the target value and
        // its fill.
        look->step(0.1);
        EXPECT_EQ(look->value(), leg.to);
        EXPECT_EQ(chip->fill(), leg.fillTo);
    }
}
