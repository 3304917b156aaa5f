#include "IdleRockMotion.h"

#include <algorithm>
#include <cmath>

// MARK: IdleRockRoll

IdleRockRoll::IdleRockRoll(QObject *parent)
    : QObject(parent)
{
}

void IdleRockRoll::setDegrees(double value)
{
    if (value == m_degrees)
        return;
    m_degrees = value;
    Q_EMIT degreesChanged();
}

void IdleRockRoll::coast(double dt)
{
    if (std::abs(m_spin) > restSpin) {
        // The turn uses the speed before this frame's decay.
        setDegrees(m_degrees + m_spin * dt);
        m_spin *= std::exp(-friction * dt);
        return;
    }
    m_spin = 0;
    if (m_degrees == 0)
        return;
    // Upright is any whole turn; the nearest one is the shortest way back.
    const double target = std::round(m_degrees / 360) * 360;
    const double eased = m_degrees + (1 - std::exp(-dt / settleResponse)) * (target - m_degrees);
    // Snapping to exactly 0 drops the whole turns, so the rock comes to rest
    // and stops changing.
    setDegrees(std::abs(eased - target) < 0.1 ? 0 : eased);
}

void IdleRockRoll::drive(double degrees, double dt)
{
    if (dt <= 0)
        return;
    const double limit = maxSpin * dt;
    const double step = std::clamp(degrees, -limit, limit);
    setDegrees(m_degrees + step);
    m_spin = std::clamp(0.4 * m_spin + 0.6 * (step / dt), -maxSpin, maxSpin);
}

// MARK: IdleRockMetrics

IdleRockMetrics::IdleRockMetrics(QObject *parent)
    : QObject(parent)
{
}

QSizeF IdleRockMetrics::update(const std::optional<DesktopRect> &visibleFrame, double scale)
{
    if (visibleFrame)
        m_baseSide = std::clamp(0.1 * std::min(visibleFrame->width, visibleFrame->height), 84.0, 124.0);

    // At scale 0.5 the side is m, at 1 it is baseSide; below 0.5 the same
    // line continues.
    double side;
    if (scale < 1) {
        const double m = std::min(m_baseSide, minimumSide);
        side = m + 2 * (scale - 0.5) * (m_baseSide - m);
    } else {
        side = m_baseSide * scale;
    }

    const double rockSize = std::max(1.0, std::round(0.78 * side));
    const double padding = std::max(1.0, std::round(0.11 * side));
    const double panelSide = rockSize + 2 * padding;
    const QSizeF panelSize(panelSide, panelSide);

    if (panelSize != m_panelSize) {
        m_panelSize = panelSize;
        Q_EMIT panelSizeChanged();
    }
    if (rockSize != m_rockSize) {
        m_rockSize = rockSize;
        Q_EMIT rockSizeChanged();
    }
    if (padding != m_padding) {
        m_padding = padding;
        Q_EMIT paddingChanged();
    }
    return panelSize;
}

// MARK: Pure functions

bool IdleRockMotion::contains(const DesktopRect &rect, QPointF point)
{
    return point.x() >= rect.left && point.x() < rect.right() && point.y() >= rect.bottom && point.y() < rect.top();
}

bool IdleRockMotion::containsMouseLocation(const DesktopRect &frame, QPointF point)
{
    return point.x() >= frame.left && point.x() < frame.right() && point.y() > frame.bottom && point.y() <= frame.top();
}

QPoint IdleRockMotion::rounded(QPointF point)
{
    return QPoint(int(std::lround(point.x())), int(std::lround(point.y())));
}

QPointF IdleRockMotion::originNearCursor(QPointF p, const std::optional<DesktopRect> &visibleFrame, QSizeF panelSize,
                                         double baseSide)
{
    const double w = panelSize.width();
    const double h = panelSize.height();
    // The offset grows with the rock, never below the screen's own size.
    const double side = std::max(baseSide, w);
    const double dx = 0.24 * side;
    const double dy = 0.28 * side;

    // Down and to the right: the left edge dx right of the cursor, the top
    // edge dy below it.
    double x = p.x() + dx;
    double y = p.y() - dy - h;
    if (!visibleFrame)
        return QPointF(x, y);

    const DesktopRect &v = *visibleFrame;
    const double minX = v.left;
    const double maxX = v.right();
    const double minY = v.bottom;
    const double maxY = v.top();
    if (x + w > maxX)
        x = p.x() - dx - w;
    if (y < minY)
        y = p.y() + dy;
    // Not std::clamp: a frame narrower than the panel has max < min, and
    // then the panel keeps to the left and bottom edges.
    x = std::min(std::max(x, minX), maxX - w);
    y = std::min(std::max(y, minY), maxY - h);
    return QPointF(x, y);
}

QPointF IdleRockMotion::followStep(QPointF current, QPointF target, double dt, double response)
{
    const double k = 1 - std::exp(-dt / response);
    return current + k * (target - current);
}

bool IdleRockMotion::interactionLock(bool isLocked, QPointF p, const DesktopRect &frame)
{
    if (contains(frame.grown(lockMargin, lockMargin), p))
        return true;
    const double mx = releaseFraction * frame.width;
    const double my = releaseFraction * frame.height;
    if (isLocked && !contains(frame.grown(mx, my), p))
        return false;
    return isLocked;
}

std::optional<double> IdleRockMotion::rimAngle(QPointF p, QPointF centre, double rockSize)
{
    const double r = 0.5 * rockSize;
    const QPointF v = p - centre;
    const double d = std::hypot(v.x(), v.y());
    // The middle is left out: there the angle swings wildly for tiny moves.
    if (d > r + 6 || d < 0.25 * r)
        return std::nullopt;
    return std::atan2(v.y(), v.x());
}

double IdleRockMotion::angleStep(double angle, double last)
{
    double delta = angle - last;
    if (delta > M_PI)
        delta -= 2 * M_PI;
    if (delta < -M_PI)
        delta += 2 * M_PI;
    return delta;
}

void IdleRockMotion::updateRoll(IdleRockRoll &roll, std::optional<double> &lastRollAngle, QPointF p, QPointF centre,
                                double rockSize, double dt)
{
    const std::optional<double> angle = rimAngle(p, centre, rockSize);
    if (!angle) {
        lastRollAngle.reset();
        roll.coast(dt);
        return;
    }
    if (lastRollAngle) {
        // Counter-clockwise (y-up) is negative in the roll's clockwise degrees.
        roll.drive(-angleStep(*angle, *lastRollAngle) * 180 / M_PI, dt);
    }
    lastRollAngle = angle;
}
