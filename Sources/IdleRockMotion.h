#pragma once

// The idle rock's maths: where the little rock floats beside the cursor, how
// it trails it, when the cursor takes hold of it, how it rolls and settles
// upright, and how big it is on a screen. No windows here; IdleRockController
// reads the desktop and moves the window.
//
// Geometry is in the desktop's y-up orientation (origin bottom left, y
// growing upward), as the placement rules are written: rectangles are
// DesktopRect, a QPointF's y() grows upward. DesktopGeometry converts to and
// from Qt's y-down screen coordinates.
// Angles of the roll are in degrees, positive turning clockwise on screen;
// the cursor's angle around the rock is in radians, counter-clockwise
// positive (y-up).

#include "DesktopRect.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

#include <optional>

// The rotation of the rock: driven by the cursor on its rim, spinning freely
// afterwards, then easing back upright. Only `degrees` is observable.
class IdleRockRoll : public QObject {
    Q_OBJECT
public:
    // Decay rate of free spin, per second.
    static constexpr double friction = 8;
    // Below this speed (degrees per second) the rock stops spinning and settles.
    static constexpr double restSpin = 60;
    // Speed limit (degrees per second), also the per-second limit of one drive step.
    static constexpr double maxSpin = 1080;
    // Time constant (seconds) of settling back upright.
    static constexpr double settleResponse = 0.22;

    explicit IdleRockRoll(QObject *parent = nullptr);

    double degrees() const { return m_degrees; }
    // Notifies only when the value changes.
    void setDegrees(double value);
    // Angular speed, degrees per second.
    double spin() const { return m_spin; }
    void setSpin(double value) { m_spin = value; }

    // Free motion for `dt` seconds: spinning with friction while faster than
    // restSpin, else easing to the nearest whole turn and snapping to exactly
    // 0 once within 0.1°.
    void coast(double dt);
    // Turns by `degrees` (limited to maxSpin × dt) over `dt` seconds and
    // blends the speed of that step into `spin`. Nothing for dt ≤ 0.
    void drive(double degrees, double dt);

Q_SIGNALS:
    void degreesChanged();

private:
    double m_degrees = 0;
    double m_spin = 0;
};

// The idle rock's sizes on a screen at a scale. panelSize, rockSize and
// padding are observable; after every update panelSize = rockSize + 2 × padding.
class IdleRockMetrics : public QObject {
    Q_OBJECT
public:
    // Panel side reached at scale 0.5 (when baseSide is larger).
    static constexpr double minimumSide = 77;

    explicit IdleRockMetrics(QObject *parent = nullptr);

    QSizeF panelSize() const { return m_panelSize; }
    double rockSize() const { return m_rockSize; }
    double padding() const { return m_padding; }
    // Panel side at scale 1 for the last screen.
    double baseSide() const { return m_baseSide; }

    // Recomputes the sizes for a screen's visible frame (only its width and
    // height matter; without a screen baseSide keeps its value) and the
    // user's scale; returns the square panel size.
    QSizeF update(const std::optional<DesktopRect> &visibleFrame, double scale);

Q_SIGNALS:
    void panelSizeChanged();
    void rockSizeChanged();
    void paddingChanged();

private:
    QSizeF m_panelSize{92, 92};
    double m_rockSize = 72;
    double m_padding = 10;
    double m_baseSide = 92;
};

namespace IdleRockMotion {
// Time constant (seconds) of the follow motion.
constexpr double followResponse = 0.13;
// The lock engages this close to the panel (points)…
constexpr double lockMargin = 12;
// …and releases only beyond this fraction of the panel's size from it.
constexpr double releaseFraction = 0.85;

// Point in rectangle, the geometric way: left and bottom edges in, right and
// top edges out.
bool contains(const DesktopRect &rect, QPointF point);
// Whether a mouse location lies on a screen's frame: the pixel row at the
// top edge belongs to the screen and the bottom edge does not, which is what
// a y-down pixel row becomes when flipped to y-up.
bool containsMouseLocation(const DesktopRect &frame, QPointF point);

// Nearest integer point, halves away from zero.
QPoint rounded(QPointF point);

// The panel's bottom-left origin beside the cursor `p`: down and to the
// right of it, mirrored left or above when that runs off the visible frame,
// then kept on the visible frame. Without a screen, the default offset
// without clamping.
QPointF originNearCursor(QPointF p, const std::optional<DesktopRect> &visibleFrame, QSizeF panelSize, double baseSide);

// One frame of the follow motion: a first-order low-pass from `current`
// toward `target`, independent of the frame rate.
QPointF followStep(QPointF current, QPointF target, double dt, double response = followResponse);

// Whether the cursor holds the rock after this frame: locked within
// lockMargin of the panel's frame, released only once outside the frame
// grown by releaseFraction of its size (a hysteresis); in between it stays
// as it was.
bool interactionLock(bool isLocked, QPointF p, const DesktopRect &frame);

// The cursor's angle (radians) around the rock's centre when it lies on the
// rim band — from a quarter of the rock's radius out to 6 points beyond its
// edge — else nothing.
std::optional<double> rimAngle(QPointF p, QPointF centre, double rockSize);

// The turn from `last` to `angle` (radians), brought back across the ±π seam
// of atan2 so a small step stays small.
double angleStep(double angle, double last);

// One frame of rolling: on the rim band the cursor's turn around the centre
// since the previous driving frame drives the roll (counter-clockwise cursor
// motion turns the rock counter-clockwise); the first frame on the band only
// records the angle. Off the band the roll coasts and the record is dropped.
void updateRoll(IdleRockRoll &roll, std::optional<double> &lastRollAngle, QPointF p, QPointF centre, double rockSize,
                double dt);
} // namespace IdleRockMotion
