#pragma once

// The program's one animation module: curves named the way the screens name
// them (springs by response and damping fraction, ease curves by duration)
// and AnimatedValue, which drives a number along such a curve from a frame
// timer. Views hold an AnimatedValue, read value() when painting and call
// update() on valueChanged().

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// A damped spring of unit mass pulling a value towards its target.
// Stiffness k = (2π / response)², damping c = 4π · dampingFraction / response,
// so `response` is the period of the undamped oscillation and a damping
// fraction of 1 is critical damping.
struct Spring {
    double response = 0.5;
    double dampingFraction = 1.0;

    double stiffness() const;
    double damping() const;

    // Offset from the target and velocity of the motion.
    struct State {
        double offset = 0;
        double velocity = 0;
    };
    // The exact solution of x'' = −k·x − c·x' after `seconds`, from `start`.
    State evolve(State start, double seconds) const;

    // The step response: a move from 0 to 1 that starts at rest.
    double value(double seconds) const;
    double velocity(double seconds) const;

    // Whether the motion is within `tolerance` of the target both in place
    // and in velocity (|v| / √k). Both together measure the remaining energy,
    // which a damped spring only ever loses: once settled, it stays settled.
    bool isSettled(State state, double tolerance) const;
    // The first time after which the step response stays settled.
    double settlingTime(double tolerance = 0.001) const;
};

// A CSS-style timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1).
struct CubicBezier {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

    // The curve's y at x = progress in [0, 1].
    double value(double progress) const;
    // dy/dx at x = progress.
    double slope(double progress) const;

private:
    double parameterFor(double progress) const;
};

// A curve to animate along, with an optional delay before it starts.
class Animation {
public:
    enum class Curve { spring, easeIn, easeOut, easeInOut, linear };

    // No animation: the value jumps on the next frame.
    Animation() = default;
    static Animation spring(double response, double dampingFraction);
    static Animation easeIn(double duration);
    static Animation easeOut(double duration);
    static Animation easeInOut(double duration);
    static Animation linear(double duration);

    // The same curve, started `seconds` later.
    Animation delayed(double seconds) const;

    Curve curve() const { return m_curve; }
    // Springs have no fixed duration: this is their settling time.
    double duration() const;
    double delay() const { return m_delay; }
    Spring springParameters() const { return m_spring; }

    // A move from 0 to 1, `seconds` after it started (delay not included).
    double value(double seconds) const;
    // Its speed in units per second.
    double velocity(double seconds) const;

private:
    Curve m_curve = Curve::linear;
    double m_duration = 0;
    double m_delay = 0;
    Spring m_spring;
};

// A number that moves to a target along an animation, one frame at a time.
// Retargeting mid-flight starts the new motion where the old one is: a spring
// also keeps its velocity, so the motion bends instead of jerking. During a
// delay, whatever motion was already running carries on.
class AnimatedValue : public QObject {
    Q_OBJECT

public:
    explicit AnimatedValue(double value = 0, QObject *parent = nullptr);

    double value() const { return m_value; }
    double velocity() const;
    // Where the value is going (the pending target while a delay runs).
    double target() const;
    bool isAnimating() const { return m_motion.has_value() || m_pending.has_value(); }

    // Jumps to `value` and drops any motion (without completing it).
    void setValue(double value);

    // Moves to `target`. `completion` runs once when the value comes to rest
    // at this target; it does not run if another animateTo() or setValue()
    // supersedes this one first.
    void animateTo(double target, const Animation &animation, std::function<void()> completion = {});

    // Settling tolerance of springs, in value units (default 0.001).
    void setTolerance(double tolerance) { m_tolerance = tolerance; }
    double tolerance() const { return m_tolerance; }

    // Advances time by `seconds`. The frame timer calls this; tests call it
    // directly, with the timer off, to run without sleeping.
    void step(double seconds);
    void setFrameTimerEnabled(bool enabled);

    // The frame period: the primary screen's refresh rate (60–120 Hz) when
    // there is one, else 60 Hz.
    static int frameIntervalMs();

Q_SIGNALS:
    void valueChanged(double value);
    // Emitted when the value comes to rest at its target.
    void finished();

private:
    struct Motion {
        Animation animation;
        double from = 0;
        double to = 0;
        Spring::State start; // spring: offset from `to` and velocity at elapsed 0
        double elapsed = 0;
        std::function<void()> completion;
    };
    struct Pending {
        Animation animation;
        double target = 0;
        double delayLeft = 0;
        std::function<void()> completion;
    };

    void start(double target, const Animation &animation, std::function<void()> completion);
    // Place and velocity of the running motion at its current time.
    Spring::State motionState() const;
    // Advances the running motion; true when it came to rest.
    bool advance(double seconds);
    void onFrame();
    void updateTimer();

    double m_value = 0;
    double m_tolerance = 0.001;
    std::optional<Motion> m_motion;
    std::optional<Pending> m_pending;
    QTimer m_timer;
    QElapsedTimer m_frameClock;
    bool m_timerEnabled = true;
};
