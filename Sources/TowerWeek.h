#pragma once

// Grouping wishes into Monday-based calendar weeks. Nothing about weeks is
// stored: membership is recomputed from each wish's createdAt in the current
// time zone, so a change of zone moves wishes near a boundary.

#include "Models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// The tower calendar: the user's (Gregorian) calendar in the current time
// zone, weeks starting on Monday whatever the locale prefers.
struct TowerCalendar {
    QTimeZone timeZone;
    int firstWeekday = Qt::Monday; // Qt numbering: 1 = Monday … 7 = Sunday

    // Built afresh from the clock's current time zone.
    static TowerCalendar current();
};

struct TowerWeek {
    // Local midnight of the week's first day.
    QDateTime start;

    // The start of the week holding `instant`. Moves back by calendar days, so
    // it is the Monday's midnight even across a daylight-saving change; where
    // a midnight does not exist, the first instant of that day.
    static QDateTime startFor(const QDateTime &instant, const TowerCalendar &calendar);
    static QDateTime startFor(const Timestamp &instant, const TowerCalendar &calendar);

    // "이번 주 돌탑", "지난 주 돌탑", … or the week's date range.
    QString label(const QDateTime &now) const;
    QString label(const QDateTime &now, const TowerCalendar &calendar) const;

    bool operator==(const TowerWeek &other) const { return start == other.start; }
};

struct TowerWeekEntry {
    TowerWeek week;
    QList<Wish> wishes; // in the order of the application's wish list

    bool operator==(const TowerWeekEntry &) const = default;
};

struct TowerWeekSnapshot {
    QList<TowerWeekEntry> entries; // newest week first; the current week always
    TowerWeek displayedWeek;
    QList<Wish> displayedWishes;

    TowerWeekSnapshot(const QList<Wish> &wishes, const std::optional<QDateTime> &selectedWeekStart,
                      const QDateTime &now);
    // Only the current week, empty; computed once, at first use.
    static const TowerWeekSnapshot &empty();

    bool operator==(const TowerWeekSnapshot &) const = default;
};
