#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <functional>

// The one place that reads "now" and the user's time zone. Weeks, counts and
// analytics ask it, so tests can stand on any instant in any zone.
class Clock {
public:
    static QDateTime now();
    static QTimeZone timeZone();

    // Replaces the clock for the rest of the process (tests); reset() restores
    // the system clock.
    static void set(std::function<QDateTime()> now, QTimeZone zone);
    static void setFixed(const QDateTime &now, const QTimeZone &zone);
    static void reset();
};
