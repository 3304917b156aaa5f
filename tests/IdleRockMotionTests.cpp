/*
 * Checks the idle rock's sizing and motion rules in y-up desktop coordinates. IdleRockMetrics
 * turns a visible screen frame and a scale into rock, padding and panel sizes, and signals only
 * the values that changed. IdleRockMotion places the panel beside the cursor, follows a target,
 * holds an interaction lock near the panel, and reads the cursor's angle on the rock's rim.
 * IdleRockRoll turns that angle into a capped, blended spin that coasts with friction and then
 * settles upright. Most tests are hand-traced case tables, so each expected number can be
 * rederived from the comments beside it.
 */
#include "IdleRockMotion.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

// Geometry here is y-up: a DesktopRect is {left, bottom, width, height}.

namespace {

// One frame at 120 Hz. At this rate the 9° a frame cap in the roll tests equals 1080° a second.
constexpr double frame120 = 1.0 / 120;

// Cases are written in degrees, while rimAngle and angleStep work in radians.
double radians(double degrees)
{
    return degrees * M_PI / 180;
}

// The angle is measured counter-clockwise from +x in y-up coordinates. For example, 90° around (0,
// 0) with radius 30 gives (0, 30).
QPointF onCircle(QPointF centre, double radius, double degrees)
{
    return centre + radius * QPointF(std::cos(radians(degrees)), std::sin(radians(degrees)));
}

} // namespace

// MARK: Sizes

TEST(IdleRockMetricsTest, SizesFollowTheScreenAndTheScale)
{
    struct Case {
        QSizeF visible;
        double scale;
        double baseSide;
        double rockSize;
        double padding;
        double panelSide;
    };
    // Every row fits this pattern: the rock is 0.78 and the padding 0.11 of the side, each
    // rounded, and the panel is rock + 2 × padding. From scale 0.5 to 1 the side runs linearly
    // from 77 to baseSide. For example, 0.25 on 92 gives 69.5, which yields rock 54, padding 8 and
    // panel 70.
    const Case cases[] = {
        // 0.1 × 875 = 87.5: rock 68.25 → 68, padding 9.625 → 10.
        {{1440, 875}, 1, 87.5, 68, 10, 88},
        // Scale 0.5 reaches the minimum side 77.
        {{1000, 920}, 0.5, 92, 60, 8, 76},
        {{1000, 920}, 1.5, 92, 108, 15, 138},
        // Below 0.5 the same line continues: 77 − 0.5 × 15 = 69.5.
        {{1000, 920}, 0.25, 92, 54, 8, 70},
        // baseSide is held between 84 and 124.
        {{800, 600}, 1, 84, 66, 9, 84},
        {{2560, 1600}, 1, 124, 97, 14, 125},
        // At 0.5 a small screen's panel is still 77 wide, not half of 84.
        {{800, 600}, 0.5, 84, 60, 8, 76},
        {{2560, 1600}, 0, 124, 23, 3, 29},
    };
    for (const Case &c : cases) {
        IdleRockMetrics metrics;
        const QSizeF panel = metrics.update(DesktopRect{0, 25, c.visible.width(), c.visible.height()}, c.scale);
        const QString name = QStringLiteral("%1×%2 at %3").arg(c.visible.width()).arg(c.visible.height()).arg(c.scale);
        EXPECT_DOUBLE_EQ(metrics.baseSide(), c.baseSide) << name.toStdString();
        EXPECT_EQ(metrics.rockSize(), c.rockSize) << name.toStdString();
        EXPECT_EQ(metrics.padding(), c.padding) << name.toStdString();
        EXPECT_EQ(panel, QSizeF(c.panelSide, c.panelSide)) << name.toStdString();
        EXPECT_EQ(metrics.panelSize(), panel) << name.toStdString();
        // The panel is built from the rounded parts, not from the side itself. That is why scale
        // 0.5 gives 60 + 2 × 8 = 76 rather than 77.
        EXPECT_EQ(panel.width(), metrics.rockSize() + 2 * metrics.padding()) << name.toStdString();
    }
}

TEST(IdleRockMetricsTest, WithoutAScreenTheLastBaseSideStays)
{
    IdleRockMetrics metrics;
    metrics.update(DesktopRect{0, 0, 1440, 875}, 1);
    // With no frame, the baseSide of 87.5 from the previous call is kept, so only the scale
    // matters here. Scale 0.5 gives the same 76 panel as the first table, and scale 1 returns to
    // 88.
    EXPECT_EQ(metrics.update(std::nullopt, 0.5), QSizeF(76, 76));
    EXPECT_DOUBLE_EQ(metrics.baseSide(), 87.5);
    EXPECT_EQ(metrics.update(std::nullopt, 1), QSizeF(88, 88));
}

TEST(IdleRockMetricsTest, PublishesOnlyValuesThatChange)
{
    IdleRockMetrics metrics;
    QSignalSpy panel(&metrics, &IdleRockMetrics::panelSizeChanged);
    QSignalSpy rock(&metrics, &IdleRockMetrics::rockSizeChanged);
    QSignalSpy padding(&metrics, &IdleRockMetrics::paddingChanged);

    // baseSide 92 at scale 1 is exactly the initial 72 + 2 × 10.
    metrics.update(DesktopRect{0, 0, 1000, 920}, 1);
    // No signal fires because rock 72 and padding 10 equal the starting values.
    EXPECT_EQ(panel.count() + rock.count() + padding.count(), 0);

    // 1440 × 875: the rock shrinks, the padding stays 10.
    metrics.update(DesktopRect{0, 0, 1440, 875}, 1);
    EXPECT_EQ(panel.count(), 1);
    EXPECT_EQ(rock.count(), 1);
    // At 87.5 the padding of 9.625 rounds to 10, the same as before, so paddingChanged stays
    // silent.
    EXPECT_EQ(padding.count(), 0);

    // Repeating identical input must not add any signals.
    metrics.update(DesktopRect{0, 0, 1440, 875}, 1);
    EXPECT_EQ(panel.count(), 1);
    EXPECT_EQ(rock.count(), 1);
}

// MARK: Placement

TEST(IdleRockMotionTest, OriginNearCursorMirrorsAtTheEdgesAndStaysOnTheVisibleFrame)
{
    // Panel 88 on baseSide 87.5: the offset is taken from 88, dx 21.12, dy 24.64.
    const QSizeF panel(88, 88);
    const DesktopRect screen{0, 0, 1440, 875};
    struct Case {
        const char *name;
        QPointF cursor;
        std::optional<DesktopRect> visible;
        QPointF origin;
    };
    // The offset comes from the larger of the panel side and baseSide: dx is 0.24 of it and dy is
    // 0.28. The origin is first put right of the cursor and below it by dy plus the panel height.
    // Each axis is mirrored when it overflows, then clamped into the frame. For example, on the
    // 100-high frame, 10 − 24.64 − 88 is below 0, so it mirrors to 34.64. Adding 88 overflows the
    // top, so it is clamped to 100 − 88 = 12.
    const Case cases[] = {
        {"below right", {700, 500}, screen, {721.12, 387.36}},
        {"right edge: left of the cursor", {1400, 500}, screen, {1290.88, 387.36}},
        {"bottom edge: above the cursor", {700, 50}, screen, {721.12, 74.64}},
        {"corner: both", {1430, 20}, screen, {1320.88, 44.64}},
        {"second screen above a bottom bar", {1500, 40}, DesktopRect{1440, 30, 1920, 1050}, {1521.12, 64.64}},
        {"too short: kept under the top", {700, 10}, DesktopRect{0, 0, 1440, 100}, {721.12, 12}},
        {"too narrow: kept at the left", {100, 500}, DesktopRect{0, 0, 150, 875}, {0, 387.36}},
        {"no screen: default offset, unclamped", {5, 5}, std::nullopt, {26.12, -107.64}},
    };
    for (const Case &c : cases) {
        // The last argument is baseSide. It sets the offset when it is larger than the panel, as
        // the next test shows.
        const QPointF origin = IdleRockMotion::originNearCursor(c.cursor, c.visible, panel, 87.5);
        EXPECT_NEAR(origin.x(), c.origin.x(), 1e-9) << c.name;
        EXPECT_NEAR(origin.y(), c.origin.y(), 1e-9) << c.name;
    }
}

TEST(IdleRockMotionTest, OffsetNeverShrinksBelowTheScreensBaseSide)
{
    // Scale 0.5 on baseSide 92: panel 76, offset still from 92 (dx 22.08, dy 25.76).
    const QPointF origin =
        IdleRockMotion::originNearCursor({500, 500}, DesktopRect{0, 0, 1440, 875}, QSizeF(76, 76), 92);
    EXPECT_NEAR(origin.x(), 522.08, 1e-9);
    // 500 − 25.76 − 76 = 398.24. The panel height is 76, but the offset uses 92.
    EXPECT_NEAR(origin.y(), 398.24, 1e-9);
}

TEST(IdleRockMotionTest, RoundingTakesHalvesAwayFromZero)
{
    EXPECT_EQ(IdleRockMotion::rounded({0.5, -0.5}), QPoint(1, -1));
    // 2.4999 stays 2, and −2.5 goes to −3 rather than to an even neighbour.
    EXPECT_EQ(IdleRockMotion::rounded({2.4999, -2.5}), QPoint(2, -3));
}

TEST(IdleRockMotionTest, MouseLocationsOnAScreenIncludeItsTopRowNotItsBottomEdge)
{
    // A y-down pixel row r becomes height − r in y-up, so rows 0…599 are 600…1.
    const DesktopRect frame{0, 0, 800, 600};
    // A mouse location counts when x is in [left, left + width) and y is in (bottom, bottom +
    // height].
    EXPECT_TRUE(IdleRockMotion::containsMouseLocation(frame, {0, 600}));
    EXPECT_TRUE(IdleRockMotion::containsMouseLocation(frame, {799, 1}));
    EXPECT_FALSE(IdleRockMotion::containsMouseLocation(frame, {0, 0}));
    EXPECT_FALSE(IdleRockMotion::containsMouseLocation(frame, {800, 300}));
    // The plain containment is the other way round at the top and bottom.
    EXPECT_TRUE(IdleRockMotion::contains(frame, {0, 0}));
    EXPECT_FALSE(IdleRockMotion::contains(frame, {0, 600}));
}

// MARK: Following

TEST(IdleRockMotionTest, FollowingIsTheSameAtEveryFrameRate)
{
    // 0.6 s is a whole number of frames at each rate; the gap left is
    // e^(−0.6 / 0.13) of the start whatever the rate.
    const QPointF target(100, -50);
    // Each step shrinks the gap by e^(−dt / 0.13), so the product over 0.6 s is the same at every
    // rate. The gap left is about 1 %.
    const double left = std::exp(-0.6 / 0.13);
    for (const int rate : {30, 60, 120, 240}) {
        QPointF current(0, 0);
        double previousGap = 1e9;
        // rate × 0.6 gives 18, 36, 72 and 144 frames, all whole numbers.
        for (int frame = 0; frame < rate * 0.6; ++frame) {
            current = IdleRockMotion::followStep(current, target, 1.0 / rate);
            const double gap = (target - current).manhattanLength();
            // Each step must close the gap strictly and never pass the target.
            ASSERT_LT(gap, previousGap) << rate << " Hz, frame " << frame;
            ASSERT_GE(target.x() - current.x(), 0) << "overshoot at " << rate << " Hz";
            previousGap = gap;
        }
        EXPECT_NEAR(target.x() - current.x(), 100 * left, 1e-9) << rate << " Hz";
        EXPECT_NEAR(target.y() - current.y(), -50 * left, 1e-9) << rate << " Hz";
    }
}

// MARK: Interaction lock

TEST(IdleRockMotionTest, LockEngagesNearThePanelAndReleasesOnlyWellAway)
{
    // Panel 88 at (100, 100): locks in [88, 200) around it, releases outside
    // [25.2, 262.8).
    const DesktopRect frame{100, 100, 88, 88};
    struct Case {
        const char *name;
        bool locked;
        QPointF cursor;
        bool after;
    };
    // The lock engages within 12 points of the panel, on a half-open range: 100 − 12 = 88 and 188
    // + 12 = 200. Once locked, it is released only outside 85 % of the side, 74.8: 100 − 74.8 =
    // 25.2 and 188 + 74.8 = 262.8. The bounds are per axis, so a box rather than a distance
    // decides. This is why (40, 40) stays locked.
    const Case cases[] = {
        {"on the panel", false, {150, 150}, true},
        {"12 points left of it", false, {88, 150}, true},
        {"just past 12 points", false, {87.9, 150}, false},
        {"right margin is open", false, {200, 150}, false},
        {"below, within 12", false, {150, 89}, true},
        {"locked, between the two margins", true, {60, 150}, true},
        {"unlocked, between the two margins", false, {60, 150}, false},
        {"locked, beyond 85 % to the left", true, {25, 150}, false},
        {"locked, within 85 % to the right", true, {262, 150}, true},
        {"locked, beyond 85 % to the right", true, {263, 150}, false},
        {"locked, beyond 85 % above", true, {150, 263}, false},
        {"locked, diagonally inside both", true, {40, 40}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IdleRockMotion::interactionLock(c.locked, c.cursor, frame), c.after) << c.name;
}

// MARK: Rolling

TEST(IdleRockMotionTest, RimBandRunsFromAQuarterRadiusTo6PointsOutside)
{
    // Rock 68: radius 34, band [8.5, 40].
    const QPointF centre(200, 300);
    struct Case {
        double distance;
        bool onBand;
    };
    // For rock 68 the band is radius / 4 to radius + 6, inclusive at both ends: 8.5 to 40.
    for (const Case c :
         {Case{0, false}, Case{8.4, false}, Case{8.5, true}, Case{34, true}, Case{40, true}, Case{40.1, false}}) {
        const auto angle = IdleRockMotion::rimAngle(centre + QPointF(0, c.distance), centre, 68);
        EXPECT_EQ(angle.has_value(), c.onBand) << c.distance;
        if (angle) {
            EXPECT_NEAR(*angle, M_PI / 2, 1e-12) << "above the centre is +90° (y-up)";
        }
    }
    // A point left of the centre gives π, so angles come from atan2 in y-up coordinates.
    EXPECT_NEAR(*IdleRockMotion::rimAngle(centre + QPointF(-20, 0), centre, 68), M_PI, 1e-12);
}

TEST(IdleRockMotionTest, AngleStepAcrossThePiSeamIsSmall)
{
    struct Case {
        double from;
        double to;
        double step;
    };
    // The step is taken from `from` to `to` and wrapped into (−180°, 180°]. For example, 170° to
    // −100° is −270° raw and +90° wrapped, while −90° to 90° keeps +180.
    for (const Case c :
         {Case{179, -179, 2}, Case{-179, 179, -2}, Case{10, 30, 20}, Case{-90, 90, 180}, Case{170, -100, 90}}) {
        // The argument order is the new angle first, then the previous one.
        EXPECT_NEAR(IdleRockMotion::angleStep(radians(c.to), radians(c.from)), radians(c.step), 1e-12)
            << c.from << "° → " << c.to << "°";
    }
}

TEST(IdleRockMotionTest, CirclingTheRimTurnsTheRockOneTurnTheSameWay)
{
    // One turn a second around a rock of 68, starting at 170° so the path
    // crosses the seam. Counter-clockwise cursor motion turns the rock
    // counter-clockwise, which is negative in the roll's clockwise degrees.
    const QPointF centre(500, 400);
    for (const int direction : {1, -1}) {
        IdleRockRoll roll;
        std::optional<double> last;
        // 3° a frame at 120 Hz is one turn a second. Starting at 170°, the cursor crosses the
        // ±180° seam within four frames.
        IdleRockMotion::updateRoll(roll, last, onCircle(centre, 30, 170), centre, 68, frame120);
        EXPECT_EQ(roll.degrees(), 0) << "the first frame on the rim only records the angle";
        ASSERT_TRUE(last.has_value());
        for (int frame = 1; frame <= 120; ++frame)
            IdleRockMotion::updateRoll(roll, last, onCircle(centre, 30, 170 + direction * 3.0 * frame), centre, 68,
                                       frame120);
        EXPECT_NEAR(roll.degrees(), -direction * 360.0, 1e-9);
        // Each drive blends 0.4 of the old spin with 0.6 of the new speed, so after 120 frames the
        // spin has converged to 360° a second.
        EXPECT_NEAR(roll.spin(), -direction * 360.0, 1e-6) << "the speed has caught up with the cursor";
    }
}

TEST(IdleRockMotionTest, FastCirclingIsLimitedTo1080DegreesASecond)
{
    // A turn in 12 frames is 3600°/s; each frame may turn 9° at 120 Hz.
    const QPointF centre(0, 0);
    IdleRockRoll roll;
    std::optional<double> last;
    for (int frame = 0; frame <= 12; ++frame)
        IdleRockMotion::updateRoll(roll, last, onCircle(centre, 30, -30.0 * frame), centre, 68, frame120);
    EXPECT_NEAR(roll.degrees(), 12 * 9, 1e-9);
    EXPECT_LE(roll.spin(), IdleRockRoll::maxSpin);
    EXPECT_GT(roll.spin(), 1000);
}

TEST(IdleRockMotionTest, LeavingTheRimCoastsAndForgetsTheAngle)
{
    const QPointF centre(0, 0);
    IdleRockRoll roll;
    roll.setSpin(600);
    std::optional<double> last = 1.0;
    // (80, 0) lies beyond the band's 40. The saved angle is cleared and the rock coasts 600 / 120
    // = 5°.
    IdleRockMotion::updateRoll(roll, last, {80, 0}, centre, 68, frame120);
    EXPECT_FALSE(last.has_value());
    EXPECT_NEAR(roll.degrees(), 5, 1e-12);
    // Back on the rim: recorded afresh, so the jump in angle does not drive.
    IdleRockMotion::updateRoll(roll, last, {0, -30}, centre, 68, frame120);
    EXPECT_NEAR(roll.degrees(), 5, 1e-12);
    ASSERT_TRUE(last.has_value());
    EXPECT_NEAR(*last, -M_PI / 2, 1e-12);
}

TEST(IdleRockRollTest, DriveLimitsTheStepAndBlendsTheSpeed)
{
    struct Case {
        const char *name;
        double spin;
        double degrees;
        double turned;
        double spinAfter;
    };
    // The turn is clamped to ±9° at this frame length. The new spin is 0.4 × the old spin + 0.6 ×
    // turn / dt, capped at 1080. For example, 2000 gives 800 + 648 = 1448, which is held to 1080.
    const Case cases[] = {
        {"from rest", 0, 3, 3, 0.6 * 360},
        {"too far: 9° a frame", 0, 20, 9, 0.6 * 1080},
        {"too far backwards", 0, -20, -9, -0.6 * 1080},
        {"blended with the last speed", 1000, 9, 9, 400 + 648},
        {"held to the speed limit", 2000, 9, 9, 1080},
        {"a still cursor slows it", 500, 0, 0, 200},
    };
    for (const Case &c : cases) {
        IdleRockRoll roll;
        roll.setDegrees(45);
        roll.setSpin(c.spin);
        roll.drive(c.degrees, frame120);
        EXPECT_NEAR(roll.degrees(), 45 + c.turned, 1e-9) << c.name;
        EXPECT_NEAR(roll.spin(), c.spinAfter, 1e-9) << c.name;
    }
    IdleRockRoll roll;
    // With dt 0 no speed can be formed, so the degrees and the spin are both left unchanged.
    roll.drive(10, 0);
    EXPECT_EQ(roll.degrees(), 0) << "a frame of no duration turns nothing";
    EXPECT_EQ(roll.spin(), 0);
}

TEST(IdleRockRollTest, CoastingSpinsWithFrictionAboveRestSpin)
{
    struct Case {
        double spin;
        bool spins;
    };
    // Only a speed strictly above 60 in magnitude keeps spinning, so ±60 itself settles.
    for (const Case c : {Case{600, true}, Case{-61, true}, Case{60, false}, Case{-60, false}}) {
        IdleRockRoll roll;
        roll.setDegrees(10);
        roll.setSpin(c.spin);
        roll.coast(0.01);
        if (c.spins) {
            // The turn uses the speed before the decay.
            EXPECT_NEAR(roll.degrees(), 10 + c.spin * 0.01, 1e-12) << c.spin;
            // Friction multiplies the spin by e^(−8 dt), which is e^(−0.08) for 0.01 s.
            EXPECT_NEAR(roll.spin(), c.spin * std::exp(-0.08), 1e-9) << c.spin;
        } else {
            EXPECT_EQ(roll.spin(), 0) << c.spin;
            EXPECT_LT(roll.degrees(), 10) << c.spin << ": settling toward upright";
        }
    }
}

TEST(IdleRockRollTest, SettlingEasesToTheNearestWholeTurnAndSnapsWithinATenthOfADegree)
{
    // Settling eases by k of the way to the nearest whole turn, with k about 0.037 at 120 Hz. An
    // exact half turn goes on in the direction of its sign.
    const double k = 1 - std::exp(-frame120 / 0.22);
    struct Case {
        const char *name;
        double degrees;
        double after;
    };
    // The snap is tested after the ease step. 0.103 eases to about 0.099 and becomes exactly 0.
    // 0.2 eases to about 0.193 and stays. Any whole-turn target snaps to 0, not 360.
    const Case cases[] = {
        {"eases toward 0", 30, 30 - k * 30},
        {"eases back from the other side", -170, -170 + k * 170},
        {"past half a turn: on to 360", 190, 190 + k * 170},
        {"half a turn goes on forward", 180, 180 + k * 180},
        {"half a turn back goes on back", -180, -180 - k * 180},
        {"still 0.19° off: not yet", 0.2, 0.2 - k * 0.2},
        {"within 0.1°: exactly upright", 0.103, 0},
        {"within 0.1° of a whole turn: 0, not 360", 359.95, 0},
        {"within 0.1° of two turns back", -719.91, 0},
    };
    for (const Case &c : cases) {
        IdleRockRoll roll;
        roll.setDegrees(c.degrees);
        roll.coast(frame120);
        EXPECT_NEAR(roll.degrees(), c.after, 1e-9) << c.name;
        if (c.after == 0) {
            // A snapped value must be exactly 0.0, which EXPECT_NEAR alone would not prove.
            EXPECT_EQ(roll.degrees(), 0.0) << c.name;
        }
    }
}

TEST(IdleRockRollTest, AReleasedSpinSlowsThenSettlesUprightAndStopsChanging)
{
    IdleRockRoll roll;
    roll.setDegrees(20);
    roll.setSpin(1080);
    int spinning = 0;
    int frames = 0;
    // The cap of 1000 frames ends the loop if the rock never comes to rest.
    while ((roll.degrees() != 0 || roll.spin() != 0) && frames < 1000) {
        if (std::abs(roll.spin()) > IdleRockRoll::restSpin)
            ++spinning;
        roll.coast(frame120);
        ++frames;
    }
    EXPECT_EQ(roll.degrees(), 0.0);
    // ln(1080 / 60) / 8 s of free spin, about 43 frames; settling from the
    // resting place then takes about a second and a half.
    EXPECT_NEAR(spinning, 44, 2);
    EXPECT_LT(frames, 300);

    // Once at rest, coasting and setting the same 0 must not emit degreesChanged.
    QSignalSpy changed(&roll, &IdleRockRoll::degreesChanged);
    for (int frame = 0; frame < 10; ++frame)
        roll.coast(frame120);
    roll.setDegrees(0);
    EXPECT_EQ(changed.count(), 0) << "a rock at rest publishes nothing";
}
