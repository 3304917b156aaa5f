/*
 * Checks how PileTransition, given the old and new wish lists with their seats, sorts rocks into
 * moving, growing and leaving ones, poses them against animation progress, and restarts from what
 * is drawn when retargeted mid-way. The helpers make wishes with fresh ids, compare id lists
 * without regard to order, list the wishes whose index changed, and give a placement callback with
 * a marker opacity.
 */
#include "PileTransition.h"

#include "RockPile.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each call makes new UUIDs, so separate calls never share a wish; the seed is (37 * i) mod 100
// over 100, so i = 3 gives 111 mod 100, that is 0.11.
QList<Wish> wishes(int count)
{
    QList<Wish> out;
    for (int i = 0; i < count; ++i)
        out.append(Wish{QUuid::createUuid(), QString::number(i), Timestamp::now(), std::nullopt, (37 * i % 100) / 100.0,
                        std::nullopt});
    return out;
}

QList<QUuid> ids(const QList<Wish> &list)
{
    QList<QUuid> out;
    for (const Wish &wish : list)
        out.append(wish.id);
    // Sorted so that lists gathered from map keys or in any other order compare equal when they
    // hold the same ids.
    std::sort(out.begin(), out.end());
    return out;
}

// The wishes of `to` that sit at another index than in `from`.
QList<Wish> reseated(const QList<Wish> &from, const QList<Wish> &to)
{
    QList<Wish> out;
    for (qsizetype i = 0; i < to.size(); ++i) {
        // A wish missing from `from` gives -1, so a newly added wish counts as reseated as well.
        if (from.indexOf(to[i]) != i)
            out.append(to[i]);
    }
    return out;
}

// Where the pile draws each rock now; a marker opacity tells them apart.
PilePlacement drawn(int index)
{
    PilePlacement p;
    p.opacity = 0.9;
    p.z = index;
    return p;
}

TEST(PileTransition, WhatMovesGrowsAndLeavesForEachChange)
{
    const QList<Wish> seven = wishes(7);
    // Removing index 0 empties a bottom seat, whereas removing index 6 takes the top rock and
    // leaves every other seat as it was.
    const QList<Wish> withoutFirst = RockPile::collapsed(seven, 0);
    const QList<Wish> withoutTop = RockPile::collapsed(seven, 6);
    const QList<Wish> eight = seven + wishes(1);
    QList<Wish> reordered = seven;
    // Only ranks 1 and 2 trade seats, so exactly those two move.
    std::swap(reordered[1], reordered[2]);

    const struct Case {
        const char *name;
        QList<Wish> to;
        QList<Wish> moving;
        QList<Wish> growing;
        QList<Wish> leaving;
    } cases[] = {
        {"the same list", seven, {}, {}, {}},
        {"one more on top", eight, {}, {eight[7]}, {}},
        {"the top one deleted", withoutTop, {}, {}, {seven[6]}},
        // A rock of the row above drops into the gap, and the last one
        // takes its seat.
        {"a bottom one deleted", withoutFirst, reseated(seven, withoutFirst), {}, {seven[0]}},
        {"two swapped", reordered, {seven[1], seven[2]}, {}, {}},
        {"all gone", {}, {}, {}, seven},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PileTransition transition;
        // Progress 1 means the previous transition had finished; the return is true whenever
        // anything moves, grows or leaves.
        const bool moves = transition.retarget(seven, PileSeat::of(seven), 1, c.to, PileSeat::of(c.to), drawn);
        EXPECT_EQ(moves, !(c.moving.isEmpty() && c.growing.isEmpty() && c.leaving.isEmpty()));
        EXPECT_EQ(transition.isAtRest(), !moves);

        QList<QUuid> moving = transition.moveFrom().keys();
        std::sort(moving.begin(), moving.end());
        EXPECT_EQ(moving, ids(c.moving));
        QList<QUuid> growing = transition.appearFrom().keys();
        std::sort(growing.begin(), growing.end());
        EXPECT_EQ(growing, ids(c.growing));
        for (const QUuid &id : growing) {
            // A new rock was never drawn before, so it grows in from presence 0.
            EXPECT_EQ(transition.appearFrom().value(id), 0);
        }
        QList<Wish> left;
        // At progress 0 a leaving rock keeps the placement the callback gave it, marker opacity
        // included, at full presence.
        for (const PileTransition::Leaving &l : transition.leaving(0)) {
            left.append(l.wish);
            EXPECT_EQ(l.placement.opacity, 0.9);
            EXPECT_EQ(l.presence, 1);
        }
        EXPECT_EQ(ids(left), ids(c.leaving));
    }
}

TEST(PileTransition, AMovingRockTravelsFromItsOldSeatToItsNewOne)
{
    const QList<Wish> seven = wishes(7);
    const QList<Wish> after = RockPile::collapsed(seven, 0);
    const QList<PileSeat> before = PileSeat::of(seven);
    const QList<PileSeat> seats = PileSeat::of(after);
    PileTransition transition;
    ASSERT_TRUE(transition.retarget(seven, before, 1, after, seats, drawn));

    const Wish &dropped = after[0];
    const qsizetype from = seven.indexOf(dropped);
    // The gap is at the bottom, so the rock that fills it comes from index 5 or above.
    ASSERT_GE(from, 5); // from the row above
    const struct {
        qreal progress;
        QPointF center;
        qreal lean;
        qreal scale;
    } rows[] = {
        {0, before[from].center, before[from].lean, before[from].size / seats[0].size},
        {0.5, (before[from].center + seats[0].center) / 2, (before[from].lean + seats[0].lean) / 2,
         (before[from].size / seats[0].size + 1) / 2},
        {1, seats[0].center, seats[0].lean, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.progress);
        const PileTransition::Pose pose = transition.pose(dropped.id, seats[0], row.progress);
        EXPECT_NEAR(pose.center.x(), row.center.x(), 1e-9);
        EXPECT_NEAR(pose.center.y(), row.center.y(), 1e-9);
        EXPECT_NEAR(pose.lean, row.lean, 1e-9);
        EXPECT_NEAR(pose.scale, row.scale, 1e-9);
        EXPECT_EQ(pose.presence, 1);
    }
    // The rock that left shrinks and fades with the progress, never to zero
    // scale (a painter cannot invert that).
    const struct {
        qreal progress;
        qreal opacity;
        qreal presence;
    } fades[] = {{0, 0.9, 1}, {0.25, 0.675, 0.75}, {1, 0, 0}, {1.2, 0, 0}};
    // Opacity is the drawn 0.9 times (1 − progress) and presence is 1 − progress, so 0.25 gives
    // 0.675 and 0.75; from progress 1 onward both stay at 0.
    for (const auto &row : fades) {
        SCOPED_TRACE(row.progress);
        const QList<PileTransition::Leaving> leaving = transition.leaving(row.progress);
        ASSERT_EQ(leaving.size(), 1);
        EXPECT_NEAR(leaving[0].placement.opacity, row.opacity, 1e-9);
        EXPECT_NEAR(leaving[0].presence, row.presence, 1e-9);
        // Scale stays above zero even at full fade, since a painter cannot invert a zero scale.
        EXPECT_GT(leaving[0].placement.scale, 0);
    }
}

TEST(PileTransition, AChangeMidWayStartsEveryRockWhereItIsDrawn)
{
    const QList<Wish> three = wishes(3);
    const QList<Wish> two = RockPile::collapsed(three, 2);
    PileTransition transition;
    // Drops the top rock, so it starts leaving.
    transition.retarget(three, PileSeat::of(three), 1, two, PileSeat::of(two), drawn);

    // Half-way through its leaving, the top rock comes back: it grows in from
    // the half that is left of it and no longer leaves.
    ASSERT_TRUE(transition.retarget(two, PileSeat::of(two), 0.5, three, PileSeat::of(three), drawn));
    // Progress 0.5 left the rock at presence 0.5, so it stops leaving and grows from there.
    EXPECT_TRUE(transition.leaving(0).isEmpty());
    EXPECT_EQ(transition.appearFrom().value(three[2].id), 0.5);
    // Half-way from 0.5 to 1 gives 0.75.
    EXPECT_NEAR(transition.pose(three[2].id, PileSeat::of(three)[2], 0.5).presence, 0.75, 1e-9);

    // Half-way through growing in, it goes again: it leaves from there.
    ASSERT_TRUE(transition.retarget(three, PileSeat::of(three), 0.5, two, PileSeat::of(two), drawn));
    const QList<PileTransition::Leaving> leaving = transition.leaving(0);
    ASSERT_EQ(leaving.size(), 1);
    EXPECT_EQ(leaving[0].wish.id, three[2].id);
    // It was at 0.75 when it turned back, so it leaves from that presence rather than from 1.
    EXPECT_NEAR(leaving[0].presence, 0.75, 1e-9);

    transition.clear();
    EXPECT_TRUE(transition.isAtRest());
}

} // namespace
