/*
 * Tests three pieces that bucket time into weeks. TowerWeek::startFor maps any instant to the
 * local Monday 00:00 of its week. TowerWeek::label names a week relative to "now": a relative
 * title for the current week and up to four weeks back, and an "MM.dd - MM.dd" range otherwise.
 * TowerWeekSnapshot groups wishes into week entries, newest first, keeps the current week even
 * when it is empty, and picks the week to display. Each test first builds a FixedClock, which sets
 * the time zone and "now", so every expected value depends on that zone.
 */
#include "TowerWeek.h"

#include "FixedClock.h"

#include <gtest/gtest.h>

namespace {

// Each wish gets a fresh UUID, so two wishes with the same time still compare unequal and list
// comparisons check which wish landed where. Only the text and the timestamp vary; the other
// fields are fixed.
Wish wishAt(const QDateTime &when, const QString &text = QStringLiteral("w"))
{
    return Wish{QUuid::createUuid(), text, Timestamp::fromDateTime(when), std::nullopt, 0.5, std::nullopt};
}

TEST(TowerWeekStart, MondayMidnightWhateverTheDay)
{
    // "Now" is Wednesday 15 May 2024 in Berlin, so the week under test runs from Monday 13 to
    // Sunday 19 May.
    FixedClock clock("Europe/Berlin", 2024, 5, 15);
    const TowerCalendar calendar = TowerCalendar::current();
    const QDateTime monday = clock.local(2024, 5, 13);
    // Every day of the week, at its first second, at noon and at its last second, must map to the
    // same Monday 00:00.
    for (int day = 13; day <= 19; ++day) {
        for (const QTime time : {QTime(0, 0), QTime(12, 30), QTime(23, 59, 59)})
            EXPECT_EQ(TowerWeek::startFor(QDateTime(QDate(2024, 5, day), time, clock.zone()), calendar), monday)
                << day << " " << time.toString().toStdString();
    }
    // The last second of Sunday 12 May still belongs to the week before, which starts on 6 May;
    // the next line shows that Monday 20 at 00:00 already starts a new week. The boundary
    // therefore belongs to the week that it opens.
    EXPECT_EQ(TowerWeek::startFor(clock.local(2024, 5, 12, 23, 59, 59), calendar), clock.local(2024, 5, 6));
    EXPECT_EQ(TowerWeek::startFor(clock.local(2024, 5, 20), calendar), clock.local(2024, 5, 20));
}

TEST(TowerWeekStart, LocalMidnightAcrossDaylightSavingChanges)
{
    // Berlin: spring forward on Sunday 31 March 2024, fall back on 27 October.
    FixedClock berlin("Europe/Berlin", 2024, 4, 1, 0, 0);
    const TowerCalendar calendar = TowerCalendar::current();
    const QDateTime before = berlin.local(2024, 3, 25);
    // Sunday 23:00 comes after the clocks went forward, yet it still maps to 25 March, whose
    // midnight is in winter time (UTC+1).
    EXPECT_EQ(TowerWeek::startFor(berlin.local(2024, 3, 31, 23, 0), calendar), before);
    EXPECT_EQ(before.offsetFromUtc(), 3600);
    // This week's start is in summer time (UTC+2). Stepping back 7×24 hours from it would give 25
    // March at 23:00 rather than midnight, so the start has to follow the local calendar date.
    EXPECT_EQ(TowerWeek::startFor(berlin.local(2024, 4, 1), calendar), berlin.local(2024, 4, 1));
    EXPECT_EQ(TowerWeek::startFor(berlin.local(2024, 4, 1), calendar).offsetFromUtc(), 7200);
    // After the clocks fall back on 27 October, Sunday 23:00 still maps to the 21 October Monday,
    // and Monday 00:30 maps to 28 October.
    EXPECT_EQ(TowerWeek::startFor(berlin.local(2024, 10, 27, 23, 0), calendar), berlin.local(2024, 10, 21));
    EXPECT_EQ(TowerWeek::startFor(berlin.local(2024, 10, 28, 0, 30), calendar), berlin.local(2024, 10, 28));
}

TEST(TowerWeekStart, DayWithoutMidnight)
{
    // São Paulo skipped from 00:00 to 01:00 on Sunday 4 November 2018.
    FixedClock clock("America/Sao_Paulo", 2018, 11, 4, 12);
    const TowerCalendar calendar = TowerCalendar::current();
    // Built directly because Monday 29 October, which falls before the transition, has an ordinary
    // midnight.
    const QDateTime monday(QDate(2018, 10, 29), QTime(0, 0), clock.zone());
    // "Now" is Sunday 12:00, on the day that had no 00:00, and it must still fall in the week that
    // began on 29 October.
    EXPECT_EQ(TowerWeek::startFor(clock.now(), calendar), monday);
    // 01:00 is the first time that exists that Sunday.
    EXPECT_EQ(TowerWeek::startFor(clock.local(2018, 11, 4, 1, 0), calendar), monday);
    // The following Monday's start is checked as a local date and time in the clock's zone, so
    // only the wall-clock value is compared.
    const QDateTime next = TowerWeek::startFor(clock.local(2018, 11, 5, 9), calendar);
    EXPECT_EQ(next.toTimeZone(clock.zone()).time(), QTime(0, 0));
    EXPECT_EQ(next.toTimeZone(clock.zone()).date(), QDate(2018, 11, 5));
}

TEST(TowerWeekLabel, RelativeTitlesThenDateRange)
{
    FixedClock clock("Asia/Seoul", 2026, 12, 12);
    struct Case {
        QDate monday;
        const char *title;
    };
    // "Now" is Saturday 12 December 2026, so the current week starts on 7 December. The weeks one
    // to four before it (28 days back, 9 November) get relative titles. Five weeks back, and any
    // later week, get the Monday-to-Sunday range without a year.
    const Case cases[] = {
        {QDate(2026, 12, 7), "이번 주 돌탑"},   {QDate(2026, 11, 30), "지난 주 돌탑"},
        {QDate(2026, 11, 23), "2주 전 돌탑"},   {QDate(2026, 11, 16), "3주 전 돌탑"},
        {QDate(2026, 11, 9), "한 달 전 돌탑"},  {QDate(2026, 11, 2), "11.02 - 11.08"},
        {QDate(2026, 12, 14), "12.14 - 12.20"}, // a week after the current one
        {QDate(2025, 12, 29), "12.29 - 01.04"}, // across the new year
    };
    for (const Case &c : cases) {
        // Each week is built from its Monday's start of day in the clock's zone, as startFor would
        // give.
        const TowerWeek week{c.monday.startOfDay(clock.zone())};
        EXPECT_EQ(week.label(clock.now()), QString::fromUtf8(c.title)) << c.title;
    }
}

TEST(TowerWeekLabel, LastWeekAcrossSpringForwardIsOneWeekAgo)
{
    // The week before holds one hour less; it is still "last week".
    FixedClock clock("Europe/Berlin", 2024, 4, 1, 0, 0);
    // From 25 March 00:00 (UTC+1) to 1 April 00:00 (UTC+2) is 167 hours. A label based on elapsed
    // hours divided by 168 would not come out as one week.
    const TowerWeek previous{clock.local(2024, 3, 25)};
    EXPECT_EQ(previous.label(clock.now()), QStringLiteral("지난 주 돌탑"));
    // This is the opposite case: 21 to 28 October spans 169 hours because of the fall back.
    FixedClock later("Europe/Berlin", 2024, 10, 28, 0, 0);
    EXPECT_EQ(TowerWeek{later.local(2024, 10, 21)}.label(later.now()), QStringLiteral("지난 주 돌탑"));
}

TEST(TowerWeekSnapshot, NoWishesShowsTheEmptyCurrentWeek)
{
    FixedClock clock("Europe/Berlin", 2026, 12, 12);
    // With no wishes and no selection, there is still one entry: the current week, Monday 7
    // December for Saturday 12 December.
    const TowerWeekSnapshot snapshot({}, std::nullopt, clock.now());
    ASSERT_EQ(snapshot.entries.size(), 1);
    EXPECT_EQ(snapshot.entries[0].week.start, clock.local(2026, 12, 7));
    EXPECT_TRUE(snapshot.entries[0].wishes.isEmpty());
    // With no selection, the displayed week falls back to the current week's entry.
    EXPECT_EQ(snapshot.displayedWeek, snapshot.entries[0].week);
    EXPECT_TRUE(snapshot.displayedWishes.isEmpty());
    EXPECT_EQ(snapshot.displayedWeek.label(clock.now()), QStringLiteral("이번 주 돌탑"));
}

TEST(TowerWeekSnapshot, GroupsNewestFirstKeepingListOrder)
{
    FixedClock clock("Europe/Berlin", 2026, 12, 12);
    const Wish old1 = wishAt(clock.local(2026, 11, 2, 9), "old1");
    const Wish mid1 = wishAt(clock.local(2026, 11, 24, 9), "mid1");
    // 23:59:59 on Sunday 8 November is the last second of the 2 November week.
    const Wish old2 = wishAt(clock.local(2026, 11, 8, 23, 59, 59), "old2");
    // Exactly Monday 00:00 opens the 23 November week. mid2 is older than mid1 yet comes after it
    // in that entry, because input order is kept within a week.
    const Wish mid2 = wishAt(clock.local(2026, 11, 23, 0, 0, 0), "mid2");
    // The wishes are deliberately given out of time order: the entries are ordered by week, newest
    // first, and only the wishes inside each week keep their input order.
    const TowerWeekSnapshot snapshot({old1, mid1, old2, mid2}, std::nullopt, clock.now());

    ASSERT_EQ(snapshot.entries.size(), 3); // weeks in between are absent
    // The current week comes first even though it holds nothing.
    EXPECT_EQ(snapshot.entries[0].week.start, clock.local(2026, 12, 7));
    EXPECT_TRUE(snapshot.entries[0].wishes.isEmpty());
    EXPECT_EQ(snapshot.entries[1].week.start, clock.local(2026, 11, 23));
    EXPECT_EQ(snapshot.entries[1].wishes, (QList<Wish>{mid1, mid2}));
    EXPECT_EQ(snapshot.entries[2].week.start, clock.local(2026, 11, 2));
    EXPECT_EQ(snapshot.entries[2].wishes, (QList<Wish>{old1, old2}));
}

TEST(TowerWeekSnapshot, WeekBoundariesAreMondayMidnight)
{
    FixedClock clock("Europe/Berlin", 2026, 12, 9);
    const Wish monday = wishAt(clock.local(2026, 12, 7, 0, 0, 0));
    const Wish sunday = wishAt(clock.local(2026, 12, 6, 23, 59, 59));
    // The two wishes are one second apart on either side of Monday midnight, so they land in
    // separate entries. Only the Monday one is shown, since 7 December is the current week.
    const TowerWeekSnapshot snapshot({sunday, monday}, std::nullopt, clock.now());
    ASSERT_EQ(snapshot.entries.size(), 2);
    EXPECT_EQ(snapshot.displayedWishes, QList<Wish>{monday});
    EXPECT_EQ(snapshot.entries[1].wishes, QList<Wish>{sunday});
}

TEST(TowerWeekSnapshot, FutureWishFormsItsOwnWeekBeforeTheCurrent)
{
    FixedClock clock("Europe/Berlin", 2026, 12, 9);
    const Wish future = wishAt(clock.local(2027, 1, 20));
    // A wish dated after "now" opens its own week, 18 January 2027. Being the newest, it sorts
    // ahead of the current week, which still stays the displayed one.
    const TowerWeekSnapshot snapshot({future}, std::nullopt, clock.now());
    ASSERT_EQ(snapshot.entries.size(), 2);
    EXPECT_EQ(snapshot.entries[0].week.start, clock.local(2027, 1, 18));
    EXPECT_EQ(snapshot.entries[1].week.start, clock.local(2026, 12, 7));
    EXPECT_EQ(snapshot.entries[0].week.label(clock.now()), QStringLiteral("01.18 - 01.24"));
    EXPECT_TRUE(snapshot.displayedWishes.isEmpty());
}

TEST(TowerWeekSnapshot, SelectedWeekOnlyWhenItHasAnEntry)
{
    FixedClock clock("Europe/Berlin", 2026, 12, 9);
    const Wish old = wishAt(clock.local(2026, 11, 3));
    const QList<Wish> wishes{old};
    // The selection is a week start that has an entry, so it is displayed together with its
    // wishes.
    const TowerWeekSnapshot picked(wishes, clock.local(2026, 11, 2), clock.now());
    EXPECT_EQ(picked.displayedWeek.start, clock.local(2026, 11, 2));
    EXPECT_EQ(picked.displayedWishes, wishes);
    // 26 October has no entry. 3 November is a Tuesday, so it equals no entry's start. In both
    // cases the display falls back to the empty current week, which shows that the selection has
    // to match a week start exactly.
    for (const QDateTime &gone : {clock.local(2026, 10, 26), clock.local(2026, 11, 3)}) {
        const TowerWeekSnapshot fallback(wishes, gone, clock.now());
        EXPECT_EQ(fallback.displayedWeek.start, clock.local(2026, 12, 7));
        EXPECT_TRUE(fallback.displayedWishes.isEmpty());
    }
}

TEST(TowerWeekSnapshot, TimeZoneChangeMovesWishesAcrossTheBoundary)
{
    // Monday 00:30 in Berlin is still Sunday in London.
    const QDateTime instant(QDate(2026, 12, 7), QTime(0, 30), QTimeZone("Europe/Berlin"));
    const QList<Wish> wishes{wishAt(instant)};
    {
        FixedClock berlin("Europe/Berlin", 2026, 12, 9);
        EXPECT_EQ(TowerWeekSnapshot(wishes, std::nullopt, berlin.now()).displayedWishes.size(), 1);
    }
    {
        FixedClock london("Europe/London", 2026, 12, 9);
        const TowerWeekSnapshot snapshot(wishes, std::nullopt, london.now());
        EXPECT_TRUE(snapshot.displayedWishes.isEmpty());
        // In London the wish sits in the 30 November week, so that entry plus the empty current
        // week make two entries.
        EXPECT_EQ(snapshot.entries.size(), 2);
    }
}

} // namespace
