/*
 * Tests the animation module in three layers: Spring's closed-form motion is checked against an
 * independent RK4 integration, Animation's eases are checked against the cubic Bezier points they
 * should pass through, and AnimatedValue is driven frame by frame. Spring cases are parameterised
 * over damping fractions, including values just either side of critical damping. Every
 * AnimatedValue test except the last turns the frame timer off and calls step() by hand, so time
 * advances only by the amounts the test passes. The QGuiApplication from app() must exist before
 * any AnimatedValue is built.
 */
#include "Render/Animation.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Never destroyed: exit handlers run after Qt's per-thread data is gone.
QGuiApplication &app()
{
    // QGuiApplication keeps references to argc and argv for its whole lifetime, so they are
    // statics rather than locals.
    static int argc = 1;
    static char name[] = "AnimationTests";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *application = new QGuiApplication(argc, argv);
    return *application;
}

// x'' = −k(x − target) − c·x', integrated with classic RK4 at a tiny step:
// an independent reference for the closed-form spring.
struct Reference {
    // x is the offset from the target and v its rate, so the target itself is always 0 here.
    double x;
    double v;
};

// The step count is the rounded ratio: 0.35 s at h = 1e-5 gives 35000 RK4 steps, so each reference
// sample costs work proportional to its time.
Reference integrate(double k, double c, Reference state, double seconds, double h = 1e-5)
{
    auto accel = [&](double x, double v) { return -k * x - c * v; }; // x is the offset from target
    const int steps = int(std::lround(seconds / h));
    for (int i = 0; i < steps; ++i) {
        // Each kN pair is the derivative of position and of velocity at a trial state; the update
        // weighs them 1, 2, 2, 1 over 6.
        const double k1x = state.v, k1v = accel(state.x, state.v);
        const double k2x = state.v + h / 2 * k1v, k2v = accel(state.x + h / 2 * k1x, state.v + h / 2 * k1v);
        const double k3x = state.v + h / 2 * k2v, k3v = accel(state.x + h / 2 * k2x, state.v + h / 2 * k2v);
        const double k4x = state.v + h * k3v, k4v = accel(state.x + h * k3x, state.v + h * k3v);
        state.x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        state.v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return state;
}

// The samples run from the first frames of motion to well into the tail, where the slower springs
// are still moving.
constexpr double sampleTimes[] = {0.01, 0.05, 0.1, 0.2, 0.35, 0.5, 0.8, 1.3};

} // namespace

TEST(Spring, CoefficientsFollowResponseAndDampingFraction)
{
    const Spring spring{0.5, 0.55};
    // Stiffness is the square of the angular frequency 2π/response: response 0.5 gives ω = 4π ≈
    // 12.57 and stiffness ≈ 157.9; damping is 2ζω, here 4π·0.55/0.5 ≈ 13.8.
    const double omega = 2 * std::numbers::pi / 0.5;
    EXPECT_NEAR(spring.stiffness(), omega * omega, 1e-9);
    EXPECT_NEAR(spring.damping(), 4 * std::numbers::pi * 0.55 / 0.5, 1e-9);
}

struct SpringCase {
    double response;
    double dampingFraction;
};

class SpringSolution : public ::testing::TestWithParam<SpringCase> { };

TEST_P(SpringSolution, StepResponseMatchesNumericIntegration)
{
    const Spring spring{GetParam().response, GetParam().dampingFraction};
    for (double t : sampleTimes) {
        // A step response is motion from offset −1 at rest, so spring.value(t) must equal 1 plus
        // the reference offset, and starts at 0.
        const Reference ref = integrate(spring.stiffness(), spring.damping(), {-1, 0}, t);
        EXPECT_NEAR(spring.value(t), 1 + ref.x, 1e-7) << "t=" << t;
        EXPECT_NEAR(spring.velocity(t), ref.v, 1e-6) << "t=" << t;
    }
    EXPECT_NEAR(spring.value(0), 0, 1e-12);
    EXPECT_NEAR(spring.velocity(0), 0, 1e-12);
}

// Retargeting restarts the spring from an arbitrary offset and velocity.
TEST_P(SpringSolution, MotionFromAnyStateMatchesNumericIntegration)
{
    const Spring spring{GetParam().response, GetParam().dampingFraction};
    // The starts cover a small offset moving away, a large offset with a large opposing velocity,
    // and zero offset with velocity alone.
    const Spring::State starts[] = {{0.7, -3.0}, {-40, 250}, {0, 12}};
    for (const Spring::State start : starts) {
        for (double t : sampleTimes) {
            const Reference ref = integrate(spring.stiffness(), spring.damping(), {start.offset, start.velocity}, t);
            const Spring::State got = spring.evolve(start, t);
            // Tolerances grow with the size of the start: {−40, 250} gives scale 290 and an offset
            // tolerance of 2.9e-5.
            const double scale = std::abs(start.offset) + std::abs(start.velocity);
            EXPECT_NEAR(got.offset, ref.x, 1e-7 * scale) << "t=" << t;
            EXPECT_NEAR(got.velocity, ref.v, 1e-6 * scale) << "t=" << t;
        }
    }
}

TEST_P(SpringSolution, SettlesOnceAndStaysSettled)
{
    const Spring spring{GetParam().response, GetParam().dampingFraction};
    const double tolerance = 0.001;
    const double settle = spring.settlingTime(tolerance);
    // ω bounds the velocity check below: a settled velocity may be up to ω times the offset
    // tolerance.
    const double omega = 2 * std::numbers::pi / spring.response;

    // A time that scales with the response: a few periods at most.
    EXPECT_GT(settle, 0.8 * spring.response);
    EXPECT_LT(settle, 3.0 * spring.response);
    // For a fixed damping fraction the settling time is proportional to the response, so doubling
    // the response must double it.
    EXPECT_NEAR(Spring({2 * spring.response, spring.dampingFraction}).settlingTime(tolerance), 2 * settle, 1e-9);

    // One millisecond before settle the motion is still outside the tolerance, so settlingTime is
    // the first such time and not a loose upper bound.
    EXPECT_FALSE(spring.isSettled({spring.value(settle - 1e-3) - 1, spring.velocity(settle - 1e-3)}, tolerance));
    // Sampling 200 points per settling interval up to four times it checks that the motion never
    // leaves the tolerance band once inside.
    for (double t = settle; t < 4 * settle; t += settle / 200) {
        EXPECT_LE(std::abs(spring.value(t) - 1), tolerance + 1e-12) << "t=" << t;
        EXPECT_LE(std::abs(spring.velocity(t)), omega * tolerance + 1e-12) << "t=" << t;
    }
}

// Near ζ = 1 the solution changes form; the ±1e-7 cases check both sides agree with the
// integrator.
INSTANTIATE_TEST_SUITE_P(Dampings, SpringSolution,
                         ::testing::Values(SpringCase{0.5, 0.5}, SpringCase{0.5, 0.55}, SpringCase{0.45, 0.6},
                                           SpringCase{0.42, 0.78}, SpringCase{0.3, 1.0},
                                           // either side of the critical switch-over
                                           SpringCase{0.3, 1.0 - 1e-7}, SpringCase{0.3, 1.0 + 1e-7},
                                           SpringCase{0.35, 1.2}),
                         [](const auto &info) {
                             // std::to_string prints six decimals, so 1.0 − 1e-7 and 1.0 + 1e-7
                             // both become 1_000000 once dots are replaced; the index suffix keeps
                             // those names distinct.
                             std::string name = "response" + std::to_string(info.param.response) + "damping"
                                 + std::to_string(info.param.dampingFraction);
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + "_" + std::to_string(info.index);
                         });

TEST(Spring, OvershootsOnlyWhenUnderdamped)
{
    // The peak starts at 0 and is sampled every millisecond over three responses, so a motion that
    // never exceeds 1 reports at most 1.
    auto peak = [](const Spring &spring) {
        double highest = 0;
        for (double t = 0; t < 3 * spring.response; t += 1e-3)
            highest = std::max(highest, spring.value(t));
        return highest;
    };
    // The textbook overshoot of a damped oscillator: exp(−ζπ / √(1 − ζ²)).
    const double zeta = 0.55;
    // For ζ = 0.55 the expected overshoot is exp(−1.728/0.835) ≈ 0.126 above the target.
    EXPECT_NEAR(peak({0.5, zeta}) - 1, std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta)), 1e-4);
    EXPECT_LE(peak({0.5, 1.0}), 1.0);
    EXPECT_LE(peak({0.5, 1.2}), 1.0);
}

struct EaseCase {
    const char *name;
    Animation animation;
    // The fields are the x1, y1, x2, y2 control points used by the parametric check below.
    CubicBezier control; // the timing curve it should follow
};

class EaseCurve : public ::testing::TestWithParam<EaseCase> { };

TEST_P(EaseCurve, RunsFromZeroToOneMonotonically)
{
    const Animation &ease = GetParam().animation;
    const double d = ease.duration();
    // Exact equality: the endpoints must land precisely, and times before 0 or after the duration
    // clamp to them.
    EXPECT_EQ(ease.value(0), 0);
    EXPECT_EQ(ease.value(d), 1);
    EXPECT_EQ(ease.value(-1), 0);
    EXPECT_EQ(ease.value(2 * d), 1);
    double previous = 0;
    for (int i = 1; i <= 1000; ++i) {
        const double v = ease.value(d * i / 1000);
        EXPECT_GE(v, previous) << "at " << i;
        EXPECT_LE(v, 1);
        previous = v;
    }
}

TEST_P(EaseCurve, FollowsTheBezierItIsNamedAfter)
{
    const Animation &ease = GetParam().animation;
    const CubicBezier &c = GetParam().control;
    // Points on the curve, from its parametric form, solved the other way.
    for (double s = 0.05; s < 1; s += 0.05) {
        const double u = 1 - s;
        // With end points fixed at (0,0) and (1,1), s picks a point on the curve; x is its
        // fraction of the duration and y the value expected there, so the ease must invert x(s).
        // The linear case's thirds give x = y = s.
        const double x = 3 * u * u * s * c.x1 + 3 * u * s * s * c.x2 + s * s * s;
        const double y = 3 * u * u * s * c.y1 + 3 * u * s * s * c.y2 + s * s * s;
        EXPECT_NEAR(ease.value(x * ease.duration()), y, 1e-7) << "s=" << s;
    }
}

TEST_P(EaseCurve, VelocityIsTheSlopeOfTheValue)
{
    const Animation &ease = GetParam().animation;
    const double d = ease.duration();
    const double h = 1e-6;
    // Thirteen interior points keep the central difference away from both ends, where a sample
    // would straddle the clamped region.
    for (int i = 1; i < 14; ++i) {
        const double t = d * i / 14;
        const double difference = (ease.value(t + h) - ease.value(t - h)) / (2 * h);
        // The tolerance is relative once the slope exceeds 1 and absolute below it.
        EXPECT_NEAR(ease.velocity(t), difference, 1e-4 * std::max(1.0, difference)) << "t=" << t;
    }
}

// The control points are the CSS ease-in, ease-out and ease-in-out timing functions; linear uses
// thirds so the curve is the diagonal.
INSTANTIATE_TEST_SUITE_P(Curves, EaseCurve,
                         ::testing::Values(EaseCase{"easeIn", Animation::easeIn(0.22), {0.42, 0, 1, 1}},
                                           EaseCase{"easeOut", Animation::easeOut(0.35), {0, 0, 0.58, 1}},
                                           EaseCase{"easeInOut", Animation::easeInOut(0.2), {0.42, 0, 0.58, 1}},
                                           EaseCase{
                                               "linear", Animation::linear(0.5), {1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EaseCurve, InOutIsSymmetricAboutItsMiddle)
{
    const Animation ease = Animation::easeInOut(1.4);
    // Half of 1.4 s must give exactly half the value, and value(t) + value(1.4 − t) = 1 makes the
    // curve point-symmetric about that middle.
    EXPECT_NEAR(ease.value(0.7), 0.5, 1e-12);
    for (double t = 0; t <= 0.7; t += 0.05)
        EXPECT_NEAR(ease.value(t) + ease.value(1.4 - t), 1, 1e-9);
    EXPECT_LT(Animation::easeIn(1).value(0.5), 0.5);
    EXPECT_GT(Animation::easeOut(1).value(0.5), 0.5);
}

TEST(EaseCurve, ZeroDurationJumpsToTheEnd)
{
    // A zero duration must already report the end value at time 0, with zero velocity.
    EXPECT_EQ(Animation::easeInOut(0).value(0), 1);
    EXPECT_EQ(Animation::linear(0).velocity(0), 0);
}

namespace {

// One 60 Hz frame, about 16.7 ms.
constexpr double frame = 1.0 / 60;

// Steps until the value rests, at most `limit` frames; returns the frames used.
int runToRest(AnimatedValue &value, int limit = 2000)
{
    int frames = 0;
    while (value.isAnimating() && frames < limit) {
        value.step(frame);
        ++frames;
    }
    return frames;
}

} // namespace

class AnimatedValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // With the timer off, only step() advances the animation, which keeps every test
        // deterministic.
        value.setFrameTimerEnabled(false);
    }
    AnimatedValue value{0};
};

TEST_F(AnimatedValueTest, EaseFollowsItsCurveAndCompletesOnce)
{
    QSignalSpy changes(&value, &AnimatedValue::valueChanged);
    QSignalSpy finished(&value, &AnimatedValue::finished);
    int completions = 0;
    const Animation ease = Animation::easeInOut(0.2);
    value.animateTo(90, ease, [&] { ++completions; });
    EXPECT_EQ(value.target(), 90);
    EXPECT_EQ(value.value(), 0); // nothing moves before the first frame

    for (int i = 1; i <= 6; ++i) {
        value.step(frame);
        // After i frames the value must be 90 times the ease at i/60 s.
        EXPECT_NEAR(value.value(), 90 * ease.value(i * frame), 1e-9);
    }
    runToRest(value);
    EXPECT_EQ(value.value(), 90);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(finished.count(), 1);

    // A step after rest must emit nothing and must not run the completion again.
    const qsizetype emitted = changes.count();
    value.step(frame);
    EXPECT_EQ(changes.count(), emitted);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimatedValueTest, SpringRestsExactlyOnTargetAfterAboutItsSettlingTime)
{
    int completions = 0;
    const Animation spring = Animation::spring(0.5, 0.55);
    value.animateTo(1, spring, [&] { ++completions; });
    value.step(0.1);
    // One 0.1 s step lands exactly on the closed-form value; velocity gets a looser tolerance.
    EXPECT_NEAR(value.value(), spring.value(0.1), 1e-12);
    EXPECT_NEAR(value.velocity(), spring.velocity(0.1), 1e-9);

    const int frames = runToRest(value);
    // Exact equality: on rest the value snaps to the target and the velocity to 0.
    EXPECT_EQ(value.value(), 1);
    EXPECT_EQ(value.velocity(), 0);
    EXPECT_EQ(completions, 1);
    // The start time plus frames × 1/60 must fall within one frame of the spring's duration.
    EXPECT_NEAR(0.1 + frames * frame, spring.duration(), frame);
}

TEST_F(AnimatedValueTest, RetargetedSpringKeepsPlaceAndVelocity)
{
    int first = 0, second = 0;
    const Animation spring = Animation::spring(0.45, 0.6);
    value.animateTo(100, spring, [&] { ++first; });
    for (int i = 0; i < 9; ++i)
        value.step(frame);
    const double place = value.value();
    const double speed = value.velocity();
    // Nine frames, 0.15 s, in; the motion must still be moving up so the retarget carries real
    // velocity.
    ASSERT_GT(speed, 1);

    value.animateTo(-50, spring, [&] { ++second; });
    EXPECT_EQ(value.value(), place);
    EXPECT_NEAR(value.velocity(), speed, 1e-9);
    const double h = 1e-4;
    value.step(h);
    // Over 1e-4 s the value moves by about speed·h, so neither position nor direction jumps at the
    // retarget.
    EXPECT_NEAR(value.value(), place + speed * h, 1e-3); // no jump, no kink
    EXPECT_NEAR(value.velocity(), speed, std::abs(speed) * 0.05);

    // The new motion is the spring's solution from that state.
    value.step(0.2);
    // Offset from the new target −50 is place + 50, and the time since the retarget is h + 0.2.
    const Spring::State expected = spring.springParameters().evolve({place + 50, speed}, 0.2 + h);
    EXPECT_NEAR(value.value(), -50 + expected.offset, 1e-9);

    runToRest(value);
    EXPECT_EQ(value.value(), -50);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(AnimatedValueTest, SwitchingCurvesMidFlightIsContinuous)
{
    value.animateTo(1, Animation::linear(1));
    value.step(0.5);
    value.animateTo(1, Animation::spring(0.3, 1.0));
    EXPECT_EQ(value.value(), 0.5);
    // Linear over 1 s moves at 1 per second, and that speed carries into the spring.
    EXPECT_NEAR(value.velocity(), 1.0, 1e-6); // the ease's speed carries into the spring

    value.animateTo(0, Animation::easeOut(0.3));
    const double place = value.value();
    value.step(1e-6);
    EXPECT_NEAR(value.value(), place, 1e-4);
    runToRest(value);
    EXPECT_EQ(value.value(), 0);
}

TEST_F(AnimatedValueTest, DelayHoldsTheStartWhileEarlierMotionCarriesOn)
{
    int completions = 0;
    // The first 0.05 s step falls inside the 0.08 s delay; the second ends 0.02 s into the spring.
    value.animateTo(90, Animation::spring(0.5, 0.55).delayed(0.08), [&] { ++completions; });
    EXPECT_EQ(value.target(), 90);
    EXPECT_TRUE(value.isAnimating());
    value.step(0.05);
    EXPECT_EQ(value.value(), 0);
    value.step(0.05); // 0.02 s into the spring
    const Spring spring{0.5, 0.55};
    EXPECT_NEAR(value.value(), 90 * spring.value(0.02), 1e-9);

    // A delayed retarget leaves the running motion alone until it starts.
    value.animateTo(0, Animation::easeIn(0.2).delayed(0.1));
    const double before = value.value();
    value.step(0.05);
    EXPECT_GT(value.value(), before);
    EXPECT_EQ(value.target(), 0);
    runToRest(value);
    EXPECT_EQ(value.value(), 0);
    EXPECT_EQ(completions, 0); // superseded before it came to rest
}

TEST_F(AnimatedValueTest, SetValueJumpsAndCancels)
{
    int completions = 0;
    QSignalSpy changes(&value, &AnimatedValue::valueChanged);
    value.animateTo(10, Animation::easeOut(0.3), [&] { ++completions; });
    value.step(frame);
    // setValue cancels the motion, emits the new value and never runs the pending completion.
    value.setValue(3);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(value.value(), 3);
    EXPECT_EQ(changes.last().at(0).toDouble(), 3);
    runToRest(value);
    EXPECT_EQ(completions, 0);
}

TEST_F(AnimatedValueTest, CompletionMayStartTheNextAnimation)
{
    // The completion calls animateTo again, so isAnimating stays true and runToRest carries on to
    // the second target.
    value.animateTo(1, Animation::easeIn(0.1), [&] { value.animateTo(2, Animation::easeOut(0.1)); });
    runToRest(value);
    EXPECT_EQ(value.value(), 2);
}

TEST(AnimatedValueTimer, RunsOnTheFrameTimer)
{
    app();
    const int interval = AnimatedValue::frameIntervalMs();
    // 8 to 17 ms covers frame rates between about 120 Hz and 60 Hz.
    EXPECT_GE(interval, 8);
    EXPECT_LE(interval, 17);

    AnimatedValue value(0);
    QSignalSpy changes(&value, &AnimatedValue::valueChanged);
    bool done = false;
    value.animateTo(5, Animation::easeOut(0.05), [&] { done = true; });
    // qWaitFor runs the event loop so the real frame timer drives the 0.05 s ease; it gives up
    // after 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(value.value(), 5);
    EXPECT_GE(changes.count(), 1);
    EXPECT_FALSE(value.isAnimating());
}
