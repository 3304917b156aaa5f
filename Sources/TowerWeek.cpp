/*
 * Groups wishes into weeks of the tower calendar and names them: startFor finds a week's first
 * midnight, label names a week relative to now, and the snapshot buckets a wish list by week
 * start, newest first, and picks the week to display.
 */
#include "TowerWeek.h"

#include "Clock.h"

#include <map>

TowerCalendar TowerCalendar::current()
{
    return {Clock::timeZone(), Qt::Monday};
}

QDateTime TowerWeek::startFor(const QDateTime &instant, const TowerCalendar &calendar)
{
    const QDate day = instant.toTimeZone(calendar.timeZone).date();
    // Days back to the first weekday: a Wednesday (3) with Monday (1) goes back 2, a Sunday (7)
    // back 6.
    const int back = (day.dayOfWeek() - calendar.firstWeekday + 7) % 7;
    return day.addDays(-back).startOfDay(calendar.timeZone);
}

QDateTime TowerWeek::startFor(const Timestamp &instant, const TowerCalendar &calendar)
{
    return startFor(instant.toDateTime(), calendar);
}

namespace {
QString compactDate(const QDate &date)
{
    return QString::asprintf("%02d.%02d", date.month(), date.day());
}
} // namespace

QString TowerWeek::label(const QDateTime &now) const
{
    return label(now, TowerCalendar::current());
}

QString TowerWeek::label(const QDateTime &now, const TowerCalendar &calendar) const
{
    const QDate first = start.toTimeZone(calendar.timeZone).date();
    const QDate thisWeek = startFor(now, calendar).toTimeZone(calendar.timeZone).date();
    // Whole weeks between the two starts, counted on dates so a daylight-saving hour does not
    // matter; a later week gives a negative count and falls to the date range.
    const qint64 weeksAgo = first.daysTo(thisWeek) / 7;
    switch (weeksAgo) {
    case 0: return QStringLiteral("이번 주 돌탑");
    case 1: return QStringLiteral("지난 주 돌탑");
    case 2: return QStringLiteral("2주 전 돌탑");
    case 3: return QStringLiteral("3주 전 돌탑");
    case 4: return QStringLiteral("한 달 전 돌탑");
    // Five weeks back or more: a week starting 3 March reads "03.03 - 03.09".
    default: return compactDate(first) + QStringLiteral(" - ") + compactDate(first.addDays(6));
    }
}

TowerWeekSnapshot::TowerWeekSnapshot(const QList<Wish> &wishes, const std::optional<QDateTime> &selectedWeekStart,
                                     const QDateTime &now)
{
    const TowerCalendar calendar = TowerCalendar::current();
    const QDateTime current = TowerWeek::startFor(now, calendar);

    // Keyed by the start in milliseconds, newest first.
    std::map<qint64, QList<Wish>, std::greater<>> weeks;
    std::map<qint64, QDateTime> starts;
    // operator[] creates the current week's empty list even when no wish falls in it.
    weeks[current.toMSecsSinceEpoch()];
    starts[current.toMSecsSinceEpoch()] = current;
    for (const Wish &wish : wishes) {
        const QDateTime start = TowerWeek::startFor(wish.createdAt, calendar);
        const qint64 key = start.toMSecsSinceEpoch();
        weeks[key].append(wish);
        starts.try_emplace(key, start);
    }

    entries.reserve(qsizetype(weeks.size()));
    for (auto &[key, list] : weeks)
        entries.append({TowerWeek{starts[key]}, std::move(list)});

    displayedWeek = TowerWeek{current};
    // A selected week that no longer has an entry falls back to the current one.
    if (selectedWeekStart) {
        for (const TowerWeekEntry &entry : entries) {
            if (entry.week.start == *selectedWeekStart) {
                displayedWeek = entry.week;
                break;
            }
        }
    }
    // The displayed week is always among the entries, since the current one always is.
    for (const TowerWeekEntry &entry : entries) {
        if (entry.week == displayedWeek) {
            displayedWishes = entry.wishes;
            break;
        }
    }
}

const TowerWeekSnapshot &TowerWeekSnapshot::empty()
{
    // The week is fixed by the first call's clock and does not move on later.
    static const TowerWeekSnapshot snapshot({}, std::nullopt, Clock::now());
    return snapshot;
}
