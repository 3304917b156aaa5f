/*
 * Fixes Clock to a settable instant for the object's lifetime. Each constructor installs a lambda
 * that reads m_now on every query, so set() moves the reported time without reinstalling anything,
 * and the destructor calls Clock::reset().
 */
#include "FixedClock.h"

#include "Clock.h"

FixedClock::FixedClock(const QDateTime &now, const QTimeZone &zone)
    : m_now(now)
    , m_zone(zone)
{
    Clock::set([this] { return m_now; }, m_zone);
}

FixedClock::FixedClock(const char *zoneId, int year, int month, int day, int hour, int minute, int second)
    : m_zone(QByteArray(zoneId))
{
    // m_now is assigned in the body because local() needs m_zone, which is initialised first.
    m_now = local(year, month, day, hour, minute, second);
    Clock::set([this] { return m_now; }, m_zone);
}

FixedClock::~FixedClock()
{
    Clock::reset();
}

void FixedClock::set(const QDateTime &now)
{
    m_now = now;
}

QDateTime FixedClock::local(int year, int month, int day, int hour, int minute, int second) const
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), m_zone);
}
