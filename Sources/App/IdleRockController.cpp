#include "App/IdleRockController.h"

#include "App/IdleRockView.h"
#include "AppState.h"
#include "Platform/DesktopGeometry.h"
#include "Platform/ScreenCapture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {
// Below this speed (degrees per second) a rock held on its rim by a still
// cursor counts as at rest: whatever follows, the leftover speed is too small
// to matter (free spin needs more than IdleRockRoll::restSpin).
constexpr double heldSpin = 1;
} // namespace

IdleRockController::IdleRockController(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_displayLink.setTimerType(Qt::PreciseTimer);
    connect(&m_displayLink, &QTimer::timeout, this, &IdleRockController::step);
    // A new scale resizes the rock on the next frame, also when resting.
    connect(&m_state, &AppState::idleRockScaleChanged, this, [this] {
        if (isShown() && m_isResting)
            startDisplayLink();
    });
}

IdleRockController::~IdleRockController() = default;

QWidget *IdleRockController::window() const
{
    return m_panel.get();
}

bool IdleRockController::isShown() const
{
    return m_panel && m_panel->isVisible();
}

int IdleRockController::frameInterval() const
{
    return m_displayLink.isActive() ? m_displayLink.interval() : 0;
}

bool IdleRockController::setVisibleInScreenCapture(bool visible)
{
    return m_panel && ScreenCapture::setWindowVisible(m_panel->windowHandle(), visible);
}

void IdleRockController::makePanel()
{
    m_panel = std::make_unique<IdleRockView>(m_state, m_metrics, m_roll);
    m_panel->setWindowTitle(QStringLiteral("Tumbolt idle rock"));
    // Without a window manager's hand on it (bypass), input-transparent
    // really lets clicks through on X11; a managed tool window would be
    // framed and eat them.
    m_panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                            | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus
                            | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint);
    // Translucency needs a compositor; without one the corners show black.
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setFocusPolicy(Qt::NoFocus);
    m_panel->resize(m_activePanelSize.toSize());
    // The native window must exist for a capture setting to hold on it.
    m_panel->winId();
    ScreenCapture::setWindowVisible(m_panel->windowHandle(), m_state.isVisibleInScreenCapture());
}

void IdleRockController::showRock(QPoint cursorGlobal)
{
    if (!m_panel)
        makePanel();
    const QPointF p = DesktopGeometry::toYUp(QPointF(cursorGlobal));
    refreshPanelSize(p);
    const QPointF o = originNearCursor(p);
    m_currentOrigin = o;
    m_targetOrigin = o;
    m_hasOrigin = true;
    m_lastRollAngle.reset();
    setPanelFrame(frameAt(o));
    m_lastMouseLocation = p;
    if (!m_panel->isVisible()) {
        m_panel->show();
        m_panel->raise();
    }
    startDisplayLink();
}

void IdleRockController::hideRock()
{
    m_displayLink.stop();
    if (m_panel)
        m_panel->hide();
    m_isInteractionLocked = false;
    m_hasOrigin = false;
    m_isResting = false;
    m_roll.setSpin(0);
    m_roll.setDegrees(0);
}

void IdleRockController::startDisplayLink()
{
    const QScreen *screen = m_panel ? m_panel->screen() : QGuiApplication::primaryScreen();
    const double rate = std::clamp(screen ? screen->refreshRate() : 60.0, 30.0, 120.0);
    m_refreshInterval = int(std::lround(1000 / rate));
    m_isResting = false;
    m_stillSeconds = 0;
    m_displayLink.setTimerType(Qt::PreciseTimer);
    m_displayLink.start(m_refreshInterval);
}

void IdleRockController::rest()
{
    // Within half a point of the target: land on it, so the slow polls that
    // follow have nothing left to move.
    m_currentOrigin = m_targetOrigin;
    const DesktopRect frame = frameAt(m_currentOrigin);
    if (frame != m_panelFrame)
        setPanelFrame(frame);
    m_isResting = true;
    // The slow poll only watches for the cursor; it need not be punctual.
    m_displayLink.setTimerType(Qt::CoarseTimer);
    m_displayLink.start(restingPollInterval);
}

void IdleRockController::step()
{
    if (!m_panel || !m_panel->isVisible()) {
        m_displayLink.stop();
        m_isResting = false;
        return;
    }
    const QPointF p = mouseLocation();
    const double degreesBefore = m_roll.degrees();

    updateInteractionLock(p);
    refreshPanelSize(p);
    if (!m_isInteractionLocked)
        m_targetOrigin = originNearCursor(p);
    // The frame's duration, not the time since the previous call: a late
    // frame does not jump.
    const double dt = std::max(1.0 / 240, m_refreshInterval / 1000.0);
    updateRoll(p, dt);
    advanceOrigin(dt);

    const QPointF gap = m_targetOrigin - m_currentOrigin;
    const bool still = p == m_lastMouseLocation && std::abs(gap.x()) <= 0.5 && std::abs(gap.y()) <= 0.5
        && m_roll.degrees() == degreesBefore && std::abs(m_roll.spin()) < heldSpin;
    m_lastMouseLocation = p;
    if (!still) {
        if (m_isResting) {
            startDisplayLink();
            // Another window may have been raised over the rock meanwhile.
            m_panel->raise();
        }
        m_stillSeconds = 0;
        return;
    }
    if (m_isResting)
        return;
    m_stillSeconds += dt;
    if (m_stillSeconds >= restingDelay)
        rest();
}

void IdleRockController::updateInteractionLock(QPointF p)
{
    m_isInteractionLocked = IdleRockMotion::interactionLock(m_isInteractionLocked, p, m_panelFrame);
}

void IdleRockController::refreshPanelSize(QPointF p)
{
    QScreen *s = screen(p);
    const double scale = m_state.idleRockScale();
    if (s == m_activeScreen.data() && scale == m_activeScale)
        return;
    m_activeScreen = s;
    m_activeScale = scale;
    m_activePanelSize = m_metrics.update(visibleFrame(s), scale);
    watchActiveScreen();
}

void IdleRockController::watchActiveScreen()
{
    QObject::disconnect(m_activeScreenWatch);
    if (!m_activeScreen)
        return;
    // The same screen with a new visible frame (resolution, panels) needs
    // its sizes computed again on the next frame.
    m_activeScreenWatch = connect(m_activeScreen.data(), &QScreen::availableGeometryChanged, this, [this] {
        QObject::disconnect(m_activeScreenWatch);
        m_activeScreen = nullptr;
        if (isShown() && m_isResting)
            startDisplayLink();
    });
}

QPointF IdleRockController::originNearCursor(QPointF p) const
{
    return IdleRockMotion::originNearCursor(p, visibleFrame(m_activeScreen.data()), m_activePanelSize,
                                            m_metrics.baseSide());
}

void IdleRockController::updateRoll(QPointF p, double dt)
{
    IdleRockMotion::updateRoll(m_roll, m_lastRollAngle, p, QPointF(m_panelFrame.midX(), m_panelFrame.midY()),
                               m_metrics.rockSize(), dt);
}

void IdleRockController::advanceOrigin(double dt)
{
    if (!m_hasOrigin)
        return;
    m_currentOrigin = IdleRockMotion::followStep(m_currentOrigin, m_targetOrigin, dt);
    const DesktopRect frame = frameAt(m_currentOrigin);
    if (frame != m_panelFrame)
        setPanelFrame(frame);
}

QScreen *IdleRockController::screen(QPointF containing) const
{
    const qreal height = DesktopGeometry::referenceHeight();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *candidate : screens) {
        if (IdleRockMotion::containsMouseLocation(DesktopGeometry::toDesktop(QRectF(candidate->geometry()), height),
                                                  containing))
            return candidate;
    }
    return QGuiApplication::primaryScreen();
}

// MARK: The desktop, converted

QPointF IdleRockController::mouseLocation() const
{
    return DesktopGeometry::toYUp(QPointF(QCursor::pos()));
}

std::optional<DesktopRect> IdleRockController::visibleFrame(const QScreen *screen) const
{
    if (!screen)
        return std::nullopt;
    return DesktopGeometry::toDesktop(QRectF(screen->availableGeometry()));
}

DesktopRect IdleRockController::frameAt(QPointF origin) const
{
    const QPoint o = IdleRockMotion::rounded(origin);
    return {qreal(o.x()), qreal(o.y()), m_activePanelSize.width(), m_activePanelSize.height()};
}

void IdleRockController::setPanelFrame(const DesktopRect &frame)
{
    m_panelFrame = frame;
    m_panel->setGeometry(DesktopGeometry::toScreen(frame).toRect());
}
