/*
 * Springs are solved in closed form, timing curves by inverting their x polynomial, and Animation
 * picks one of them to map elapsed seconds to a 0→1 progress and its speed. AnimatedValue holds
 * the shown number plus at most one running Motion and one Pending delayed start. step() first
 * spends time on the delay (the old motion keeps moving during it), then starts the pending motion
 * and spends the leftover time on it. Only after the state is consistent does it emit valueChanged
 * and then run completions. updateTimer() keeps the frame timer running exactly while there is
 * something to animate and the timer is enabled.
 */
#include "Render/Animation.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Near critical damping the under- and over-damped forms divide by almost
// zero; the critical form is exact to far below the settling tolerance there.
constexpr double criticalBand = 1e-6;

} // namespace

double Spring::stiffness() const
{
    // ω₀ = 2π / response, so for response 0.5 this gives ω₀ = 4π ≈ 12.57 and k ≈ 157.9.
    const double omega = twoPi / response;
    return omega * omega;
}

double Spring::damping() const
{
    // c = 2ζω₀; with response 0.5 and ζ = 1 this is 8π ≈ 25.1.
    return 2 * twoPi * dampingFraction / response;
}

Spring::State Spring::evolve(State start, double t) const
{
    // A zero or negative response has no motion: the state is already at the target and at rest.
    if (response <= 0)
        return {};
    const double w0 = twoPi / response;
    const double zeta = dampingFraction;
    const double x0 = start.offset;
    const double v0 = start.velocity;

    // Critical case: x(t) = (x₀ + (v₀ + ω₀x₀)t)·e^(−ω₀t), and the second value is its derivative.
    if (std::abs(zeta - 1) < criticalBand) {
        const double b = v0 + w0 * x0;
        const double decay = std::exp(-w0 * t);
        return {(x0 + b * t) * decay, (v0 - w0 * b * t) * decay};
    }
    // Under-damped case: an oscillation at the damped frequency wd, shrinking by e^(−ζω₀t).
    if (zeta < 1) {
        const double a = zeta * w0;
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-a * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        return {decay * (x0 * c + (v0 + a * x0) / wd * s), decay * (v0 * c - (a * v0 + w0 * w0 * x0) / wd * s)};
    }
    // Over-damped case: a sum of two real exponentials, with a and b chosen so that x(0) = x₀ and
    // x′(0) = v₀.
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -w0 * (zeta - root); // the slow mode
    const double r2 = -w0 * (zeta + root);
    const double a = (v0 - r2 * x0) / (r1 - r2);
    const double b = x0 - a;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {a * e1 + b * e2, a * r1 * e1 + b * r2 * e2};
}

double Spring::value(double seconds) const
{
    // Starting at offset −1 from a target of 1 means value = 1 + offset; at t = 0 this gives 0.
    return 1 + evolve({-1, 0}, seconds).offset;
}

double Spring::velocity(double seconds) const
{
    return evolve({-1, 0}, seconds).velocity;
}

bool Spring::isSettled(State state, double tolerance) const
{
    if (response <= 0)
        return true;
    // Dividing by ω₀ (= √k) turns velocity into value units, so both terms compare against the
    // same tolerance.
    const double scaledVelocity = state.velocity * response / twoPi;
    return state.offset * state.offset + scaledVelocity * scaledVelocity <= tolerance * tolerance;
}

double Spring::settlingTime(double tolerance) const
{
    const State start{-1, 0};
    // A tolerance of 1 or more counts the start as settled, which gives 0.
    if (isSettled(start, tolerance))
        return 0;
    // Without damping no energy is lost, so the response never settles.
    if (dampingFraction <= 0)
        return std::numeric_limits<double>::infinity();
    // The settled test measures energy, which only decreases, so a bracket
    // and bisection find the one crossing.
    double lo = 0;
    // The bracket doubles from one response. If settling happens at 2.5 × response, hi runs 1, 2,
    // 4 and lo ends at 2.
    double hi = response;
    while (!isSettled(evolve(start, hi), tolerance)) {
        lo = hi;
        hi *= 2;
    }
    // Sixty halvings shrink the bracket far below any useful precision. Returning hi gives a time
    // that is already settled.
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (isSettled(evolve(start, mid), tolerance) ? hi : lo) = mid;
    }
    return hi;
}

namespace {

// A cubic Bézier coordinate whose endpoints are fixed at 0 and 1: 3u²s·p1 + 3us²·p2 + s³.
double bezier(double p1, double p2, double s)
{
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezierDerivative(double p1, double p2, double s)
{
    const double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

} // namespace

// Finds the parameter s whose x equals the target x. The starting guess s = x is exact for the
// straight line. If Newton hits a near-zero derivative or does not converge in 8 steps, bisection
// over [0, 1] restarts from s = x.
double CubicBezier::parameterFor(double x) const
{
    // Newton's method converges in a few steps on these gentle curves;
    // bisection catches the flat spots where it would not.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(x1, x2, s) - x;
        if (std::abs(error) < 1e-9)
            return s;
        const double d = bezierDerivative(x1, x2, s);
        if (std::abs(d) < 1e-6)
            break;
        s -= error / d;
    }
    double lo = 0, hi = 1;
    s = x;
    for (int i = 0; i < 60; ++i) {
        const double value = bezier(x1, x2, s);
        if (std::abs(value - x) < 1e-9)
            break;
        (value < x ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return s;
}

double CubicBezier::value(double progress) const
{
    if (progress <= 0)
        return 0;
    if (progress >= 1)
        return 1;
    // Progress at or beyond the ends maps straight to 0 or 1 without a solve.
    return bezier(y1, y2, parameterFor(progress));
}

double CubicBezier::slope(double progress) const
{
    // Kept off the very ends, where both derivatives can vanish together.
    const double s = parameterFor(std::clamp(progress, 1e-6, 1 - 1e-6));
    // The chain rule: dy/dx = (dy/ds) / (dx/ds).
    return bezierDerivative(y1, y2, s) / bezierDerivative(x1, x2, s);
}

namespace {

CubicBezier curveFor(Animation::Curve curve)
{
    switch (curve) {
    case Animation::Curve::easeIn: return {0.42, 0, 1, 1};
    case Animation::Curve::easeOut: return {0, 0, 0.58, 1};
    case Animation::Curve::easeInOut: return {0.42, 0, 0.58, 1};
    case Animation::Curve::spring:
    case Animation::Curve::linear: break;
    }
    // Control points on the diagonal make y equal x. Animation::value and velocity compute linear
    // progress directly, so this fallback is not used for linear there.
    return {1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3}; // the straight line
}

} // namespace

Animation Animation::spring(double response, double dampingFraction)
{
    Animation a;
    a.m_curve = Curve::spring;
    a.m_spring = {response, dampingFraction};
    return a;
}

Animation Animation::easeIn(double duration)
{
    Animation a;
    a.m_curve = Curve::easeIn;
    a.m_duration = duration;
    return a;
}

Animation Animation::easeOut(double duration)
{
    Animation a;
    a.m_curve = Curve::easeOut;
    a.m_duration = duration;
    return a;
}

Animation Animation::easeInOut(double duration)
{
    Animation a;
    a.m_curve = Curve::easeInOut;
    a.m_duration = duration;
    return a;
}

Animation Animation::linear(double duration)
{
    Animation a;
    a.m_curve = Curve::linear;
    a.m_duration = duration;
    return a;
}

Animation Animation::delayed(double seconds) const
{
    Animation a = *this;
    // A negative delay counts as none.
    a.m_delay = std::max(0.0, seconds);
    return a;
}

double Animation::duration() const
{
    // A spring's duration uses the default 0.001 tolerance, not any tolerance set on an
    // AnimatedValue.
    return m_curve == Curve::spring ? m_spring.settlingTime() : m_duration;
}

double Animation::value(double seconds) const
{
    if (m_curve == Curve::spring)
        return m_spring.value(std::max(0.0, seconds));
    // A zero duration jumps straight to 1; past the end the value stays at 1.
    if (m_duration <= 0 || seconds >= m_duration)
        return 1;
    if (seconds <= 0)
        return 0;
    const double progress = seconds / m_duration;
    return m_curve == Curve::linear ? progress : curveFor(m_curve).value(progress);
}

double Animation::velocity(double seconds) const
{
    if (m_curve == Curve::spring)
        return m_spring.velocity(std::max(0.0, seconds));
    if (m_duration <= 0 || seconds < 0 || seconds >= m_duration)
        return 0;
    const double progress = seconds / m_duration;
    const double slope = m_curve == Curve::linear ? 1 : curveFor(m_curve).slope(progress);
    // The slope is in progress units, so dividing by the duration gives units per second; a 0.25 s
    // linear move runs at 4 per second.
    return slope / m_duration;
}

AnimatedValue::AnimatedValue(double value, QObject *parent)
    : QObject(parent)
    , m_value(value)
{
    // The interval is fixed here, once, from the screen present at construction.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(frameIntervalMs());
    connect(&m_timer, &QTimer::timeout, this, &AnimatedValue::onFrame);
}

int AnimatedValue::frameIntervalMs()
{
    double rate = 60;
    // Only a GUI application has screens; a plain core application keeps 60 Hz.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            rate = std::clamp(screen->refreshRate(), 60.0, 120.0);
    }
    // 60 Hz gives 17 ms and 120 Hz gives 8 ms; a 144 Hz screen is clamped to 120.
    return std::max(1, int(std::lround(1000 / rate)));
}

// Requires a running motion. Ease curves are converted into the same offset-from-target form as
// springs: moving from 0 to 10 at progress 0.5 gives offset −5.
Spring::State AnimatedValue::motionState() const
{
    const Motion &m = *m_motion;
    if (m.animation.curve() == Animation::Curve::spring)
        return m.animation.springParameters().evolve(m.start, m.elapsed);
    const double span = m.to - m.from;
    return {m.from + span * m.animation.value(m.elapsed) - m.to, span * m.animation.velocity(m.elapsed)};
}

double AnimatedValue::velocity() const
{
    return m_motion ? motionState().velocity : 0;
}

double AnimatedValue::target() const
{
    if (m_pending)
        return m_pending->target;
    return m_motion ? m_motion->to : m_value;
}

void AnimatedValue::setValue(double value)
{
    // Clearing comes before the comparison, so setting the current value still stops motion;
    // dropped completions never run and finished is not emitted.
    m_motion.reset();
    m_pending.reset();
    updateTimer();
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT valueChanged(m_value);
}

void AnimatedValue::animateTo(double target, const Animation &animation, std::function<void()> completion)
{
    // A new delayed start replaces any earlier pending one, whose completion is dropped, while the
    // running motion carries on.
    if (animation.delay() > 0) {
        m_pending = Pending{animation, target, animation.delay(), std::move(completion)};
    } else {
        m_pending.reset();
        start(target, animation, std::move(completion));
    }
    updateTimer();
}

void AnimatedValue::start(double target, const Animation &animation, std::function<void()> completion)
{
    // The velocity is read before the old motion is replaced, so a spring inherits it through
    // motion.start. Ease curves ignore start.
    const double velocity = this->velocity();
    Motion motion;
    motion.animation = animation;
    motion.from = m_value;
    motion.to = target;
    motion.start = {m_value - target, velocity};
    motion.completion = std::move(completion);
    m_motion = std::move(motion);
}

bool AnimatedValue::advance(double seconds)
{
    Motion &m = *m_motion;
    m.elapsed += seconds;
    const Spring::State state = motionState();
    const bool done = m.animation.curve() == Animation::Curve::spring
        ? m.animation.springParameters().isSettled(state, m_tolerance)
        : m.elapsed >= m.animation.duration();
    // Snaps exactly to the target once done, so no residual offset remains.
    m_value = done ? m.to : m.to + state.offset;
    return done;
}

void AnimatedValue::step(double seconds)
{
    if (!isAnimating())
        return;
    const double before = m_value;
    // Negative steps count as zero time.
    double remaining = std::max(0.0, seconds);
    // Completions run last, once the state is consistent: they may well
    // start the next animation.
    std::vector<std::function<void()>> completed;
    auto rest = [&] {
        completed.push_back(std::move(m_motion->completion));
        m_motion.reset();
    };

    // With 0.05 s of delay left and a 0.1 s step, the old motion advances 0.05 s, then the pending
    // motion starts and advances the remaining 0.05 s.
    if (m_pending) {
        const double wait = std::min(m_pending->delayLeft, remaining);
        m_pending->delayLeft -= wait;
        remaining -= wait;
        // An old motion that comes to rest during the delay still has its completion run.
        if (m_motion && advance(wait))
            rest();
        if (m_pending->delayLeft <= 0) {
            Pending pending = std::move(*m_pending);
            m_pending.reset();
            start(pending.target, pending.animation, std::move(pending.completion));
        }
    }
    if (m_motion && !m_pending && advance(remaining))
        rest();

    updateTimer();
    // At most one valueChanged is emitted per step, even when two motions were involved.
    if (m_value != before)
        Q_EMIT valueChanged(m_value);
    for (auto &completion : completed) {
        // finished is emitted once per motion that came to rest, which can be twice in one step.
        Q_EMIT finished();
        if (completion)
            completion();
    }
}

void AnimatedValue::setFrameTimerEnabled(bool enabled)
{
    m_timerEnabled = enabled;
    updateTimer();
}

void AnimatedValue::onFrame()
{
    // The measured time, not the nominal period, so late frames do not slow
    // the animation down; capped so a long stall does not skip it entirely.
    const double seconds = std::min(m_frameClock.nsecsElapsed() / 1e9, 0.1);
    m_frameClock.restart();
    step(seconds);
}

void AnimatedValue::updateTimer()
{
    const bool run = m_timerEnabled && isAnimating();
    if (run && !m_timer.isActive()) {
        // The clock restarts with the timer, so the first frame is not measured from an idle
        // period.
        m_frameClock.start();
        m_timer.start();
    } else if (!run) {
        m_timer.stop();
    }
}
