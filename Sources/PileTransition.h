#pragma once

// The pile's change from one list of wishes to the next, as a value: which
// rocks move to another seat and from where, which grow in, which shrink
// away. One shared progress, 0 → 1, carries them all; the widget owns that
// progress (an animation) and asks here where each rock is drawn on the way.
// A change that arrives mid-way starts every rock where it is drawn then.
//
// Positions are relative to the pile's bottom centre, y up, in points.

#include "Models.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QUuid>

#include <functional>

// A rock at rest in its seat.
struct PileSeat {
    QPointF center;
    qreal size = 0;
    qreal lean = 0; // degrees, clockwise

    // The seats of a week's wishes, list index = place in the pile, each
    // nudged and tilted a little by the wish's seed.
    static QList<PileSeat> of(const QList<Wish> &wishes);
};

// How one rock is drawn right now.
struct PilePlacement {
    QPointF center;  // relative to the pile's bottom centre, y up
    qreal size = 0;  // the row's rock size
    qreal lean = 0;  // degrees, clockwise
    qreal scale = 1; // selection, vanishing, moves and transitions
    qreal opacity = 1;
    qreal shake = 0; // sideways wobble, before the scale
    bool showsFace = false;
    int z = 0; // drawing order: 10000 when selected, else index
};

class PileTransition {
public:
    // Where a moving rock started, relative to its new seat.
    struct Offset {
        QPointF center;
        qreal lean = 0;
        qreal sizeRatio = 1;
    };
    // A rock no longer in the list, drawn until it has shrunk away.
    struct Leaving {
        Wish wish;
        PilePlacement placement; // as it was drawn when it left
        qreal spriteLean = 0;
        qreal presence = 1;

        // The rock with `fade` (1 → 0) of it left.
        Leaving faded(qreal fade) const;
    };
    // A rock of the list `progress` of the way from where it started to its
    // seat: centre, lean, size factor and presence (0 → 1 as it grows in).
    struct Pose {
        QPointF center;
        qreal lean = 0;
        qreal scale = 1;
        qreal presence = 1;
    };

    Pose pose(const QUuid &id, const PileSeat &seat, qreal progress) const;
    // The rocks that left, faded by the progress made since.
    QList<Leaving> leaving(qreal progress) const;

    // From the pile drawn now (`from` in `fromSeats`, `progress` of the way
    // through this transition) to `to` in `toSeats`. `drawnNow(i)` is rock i
    // of `from` as it is drawn now, with every other effect on it. Returns
    // whether anything is left to move: when not, the pile is at rest.
    bool retarget(const QList<Wish> &from, const QList<PileSeat> &fromSeats, qreal progress, const QList<Wish> &to,
                  const QList<PileSeat> &toSeats, const std::function<PilePlacement(int)> &drawnNow);
    // At rest: nothing moves, grows or leaves.
    void clear();
    bool isAtRest() const { return m_moveFrom.isEmpty() && m_appearFrom.isEmpty() && m_leaving.isEmpty(); }

    const QHash<QUuid, Offset> &moveFrom() const { return m_moveFrom; }
    const QHash<QUuid, qreal> &appearFrom() const { return m_appearFrom; }

private:
    QHash<QUuid, Offset> m_moveFrom;
    QHash<QUuid, qreal> m_appearFrom;
    QList<Leaving> m_leaving;
};
