/*
 * Serves now and the time zone from one process-wide override while it is active; otherwise it
 * serves the current UTC time and the system zone.
 */
#include "Clock.h"

namespace {
struct Override {
    std::function<QDateTime()> now;
    QTimeZone zone;
    bool active = false;
};

Override &current()
{
    static Override o;
    return o;
}
} // namespace

QDateTime Clock::now()
{
    const auto &o = current();
    // An active override with an empty function still gives the system time, but it keeps its
    // zone.
    return o.active && o.now ? o.now() : QDateTime::currentDateTimeUtc();
}

QTimeZone Clock::timeZone()
{
    const auto &o = current();
    return o.active ? o.zone : QTimeZone::systemTimeZone();
}

void Clock::set(std::function<QDateTime()> now, QTimeZone zone)
{
    current() = Override{std::move(now), std::move(zone), true};
}

void Clock::setFixed(const QDateTime &now, const QTimeZone &zone)
{
    set([now] { return now; }, zone);
}

void Clock::reset()
{
    current() = Override{};
}
