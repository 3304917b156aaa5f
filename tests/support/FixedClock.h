#pragma once

#include <QDateTime>
#include <QTimeZone>

// Stands the process clock on a given local time in a given zone for the
// life of the object.
class FixedClock {
public:
    FixedClock(const QDateTime &now, const QTimeZone &zone);
    // Local wall time in `zoneId`, e.g. ("Europe/Berlin", 2024, 4, 1, 0, 0).
    FixedClock(const char *zoneId, int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
    ~FixedClock();
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(const QDateTime &now);
    QDateTime now() const { return m_now; }
    QTimeZone zone() const { return m_zone; }
    // A local wall time in this clock's zone.
    QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;

private:
    QDateTime m_now;
    QTimeZone m_zone;
};
