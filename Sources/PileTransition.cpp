/*
 * Computes each rock's resting seat from its place in the pile and its seed. It keeps the change
 * between two lists as offsets from the new seats, shrinking with one progress value. retarget
 * captures every rock where pose and drawnNow say it is drawn now, then replaces the three maps.
 * pose and leaving read those maps for any progress, and clear drops them.
 */
#include "PileTransition.h"

#include "RockPile.h"

#include <QSet>

#include <algorithm>
#include <utility>

QList<PileSeat> PileSeat::of(const QList<Wish> &wishes)
{
    QList<PileSeat> seats;
    seats.reserve(wishes.size());
    for (qsizetype i = 0; i < wishes.size(); ++i) {
        const RockPile::Place place = RockPile::place(i);
        const qreal size = RockPile::row(place.row).size;
        // u is 0 for a seed of 0.5. The nudge is 12% of the rock size sideways and 8% against it
        // upward. The lean adds u times 4 degrees to the contact tilt taken at the nudged x.
        const double u = wishes[i].seed - 0.5;
        const qreal x = RockPile::seatOffset(place.row, place.seat) + size * u * 0.12;
        seats.append({QPointF(x, RockPile::rowCenter(place.row) - size * u * 0.08), size,
                      RockPile::contactTilt(place.row, x) + u * 4});
    }
    return seats;
}

PileTransition::Leaving PileTransition::Leaving::faded(qreal fade) const
{
    Leaving l = *this;
    // The scale stays at least 1e-5 and never reaches 0, even at fade 0.
    l.placement.scale = std::max(l.placement.scale * fade, 1e-5);
    l.placement.opacity *= fade;
    l.presence *= fade;
    return l;
}

PileTransition::Pose PileTransition::pose(const QUuid &id, const PileSeat &seat, qreal progress) const
{
    const qreal rest = 1 - progress;
    Pose pose{seat.center, seat.lean};
    if (const auto it = m_moveFrom.constFind(id); it != m_moveFrom.cend()) {
        pose.center += it->center * rest;
        pose.lean += it->lean * rest;
        // At progress 0 the rock sits at its seat plus the offset, and at 1 on its seat. An
        // appearFrom of 0.4 at progress 0.5 gives presence 0.7.
        pose.scale = 1 + (it->sizeRatio - 1) * rest;
    }
    if (const auto it = m_appearFrom.constFind(id); it != m_appearFrom.cend())
        pose.presence = *it + (1 - *it) * progress;
    return pose;
}

QList<PileTransition::Leaving> PileTransition::leaving(qreal progress) const
{
    const qreal fade = std::max(1 - progress, 0.0);
    QList<Leaving> out;
    out.reserve(m_leaving.size());
    for (const Leaving &l : m_leaving)
        out.append(l.faded(fade));
    return out;
}

bool PileTransition::retarget(const QList<Wish> &from, const QList<PileSeat> &fromSeats, qreal progress,
                              const QList<Wish> &to, const QList<PileSeat> &toSeats,
                              const std::function<PilePlacement(int)> &drawnNow)
{
    // Every rock starts the new motion where it is drawn now.
    const qreal rest = 1 - progress;
    // New maps are built aside because pose below must still read the current ones.
    QHash<QUuid, int> newIndex;
    for (qsizetype i = 0; i < to.size(); ++i)
        newIndex.insert(to[i].id, int(i));

    QHash<QUuid, Offset> moveFrom;
    QHash<QUuid, qreal> appearFrom;
    QList<Leaving> leaving;
    for (const Leaving &l : std::as_const(m_leaving)) {
        const qreal fade = std::max(rest, 0.0);
        // A rock that comes back grows in from what is left of it.
        if (newIndex.contains(l.wish.id)) {
            appearFrom.insert(l.wish.id, l.presence * fade);
            continue;
        }
        leaving.append(l.faded(fade));
    }
    for (qsizetype i = 0; i < from.size(); ++i) {
        const Wish &wish = from[i];
        const PileSeat &seat = fromSeats[i];
        const Pose now = pose(wish.id, seat, progress);
        const auto found = newIndex.constFind(wish.id);
        if (found == newIndex.cend()) {
            leaving.append({wish, drawnNow(int(i)), seat.lean, now.presence});
            continue;
        }
        const PileSeat &target = toSeats[*found];
        const Offset offset{now.center - target.center, now.lean - target.lean, seat.size * now.scale / target.size};
        // Only a rock that actually starts off its seat, leaned or resized is stored.
        if (offset.center != QPointF() || offset.lean != 0 || offset.sizeRatio != 1)
            moveFrom.insert(wish.id, offset);
        if (now.presence != 1)
            appearFrom.insert(wish.id, now.presence);
    }
    QSet<QUuid> known;
    for (const Wish &wish : from)
        known.insert(wish.id);
    for (const Wish &wish : to) {
        // Brand-new rocks grow from nothing; a returning leaver keeps the presence set above.
        if (!known.contains(wish.id) && !appearFrom.contains(wish.id))
            appearFrom.insert(wish.id, 0);
    }

    m_moveFrom = std::move(moveFrom);
    m_appearFrom = std::move(appearFrom);
    m_leaving = std::move(leaving);
    return !isAtRest();
}

void PileTransition::clear()
{
    m_moveFrom.clear();
    m_appearFrom.clear();
    m_leaving.clear();
}
