#pragma once

// The idle rock: a small copy of the user's rock that floats beside the mouse
// cursor, trails it with a soft delay, stops when the cursor comes up to it,
// rolls when the cursor runs around its rim and settles upright afterwards.
// Its window never takes focus or clicks (they pass through to what lies
// beneath) and stays above normal windows. The tray code makes one
// controller at launch and shows or hides it as the settings say.
//
// A frame timer at the screen's refresh rate drives the motion while the rock
// is shown. When nothing moves — cursor still, rock at its place and at rest
// — the timer drops to a slow poll, since no frame would change anything,
// and returns to the full rate as soon as the cursor moves.
//
// The motion maths works in the desktop's y-up coordinates (IdleRockMotion);
// this class reads the cursor and the screens and moves the window, the only
// places that convert from and to Qt's y-down coordinates.

#include "IdleRockMotion.h"

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTimer>

#include <memory>
#include <optional>

class AppState;
class IdleRockView;
class QScreen;
class QWidget;

class IdleRockController : public QObject {
    Q_OBJECT
public:
    // The slow poll while nothing moves, in milliseconds.
    static constexpr int restingPollInterval = 150;
    // How long (seconds) everything must stay still before the frame rate
    // drops, so a cursor pausing for a frame or two mid-motion keeps it.
    static constexpr double restingDelay = 0.25;

    // No window yet: it is made on the first show and kept.
    explicit IdleRockController(AppState &state, QObject *parent = nullptr);
    ~IdleRockController() override;

    // Shows the rock next to the cursor at `cursorGlobal` (Qt's global
    // coordinates) and starts the frame timer. Shown again while shown, it
    // jumps there.
    void showRock(QPoint cursorGlobal);
    // Hides the rock and stops all motion; the next show starts upright.
    void hideRock();
    bool isShown() const;

    // Lets screen capture see the window (true) or excludes it (false) where
    // the platform can; returns whether it could (never on X11 or Wayland,
    // and not before the window exists). The setting itself stays in
    // AppState and is applied again when the window is made.
    bool setVisibleInScreenCapture(bool visible);

    // The rock's window; null before the first show.
    QWidget *window() const;
    const IdleRockMetrics &metrics() const { return m_metrics; }
    IdleRockRoll &roll() { return m_roll; }
    bool isInteractionLocked() const { return m_isInteractionLocked; }
    // The origin being animated and its destination (y-up, bottom left).
    QPointF currentOrigin() const { return m_currentOrigin; }
    QPointF targetOrigin() const { return m_targetOrigin; }
    // The frame timer's period in milliseconds: the refresh period while
    // anything moves, restingPollInterval at rest, 0 when stopped.
    int frameInterval() const;
    bool isResting() const { return m_isResting; }

    // One frame, the timer's callback; public so tests run frames without
    // waiting for the timer.
    void step();

private:
    void makePanel();
    // Starts (or restarts) the timer at the screen's refresh rate.
    void startDisplayLink();
    void rest();
    void updateInteractionLock(QPointF p);
    void refreshPanelSize(QPointF p);
    QPointF originNearCursor(QPointF p) const;
    void updateRoll(QPointF p, double dt);
    void advanceOrigin(double dt);
    QScreen *screen(QPointF containing) const;
    void watchActiveScreen();

    // The desktop, in y-up coordinates.
    QPointF mouseLocation() const;
    std::optional<DesktopRect> visibleFrame(const QScreen *screen) const;
    // The window's frame with its origin at `origin`, rounded.
    DesktopRect frameAt(QPointF origin) const;
    // Moves and sizes the window to `frame` (y-up, integral).
    void setPanelFrame(const DesktopRect &frame);

    AppState &m_state;
    IdleRockMetrics m_metrics;
    IdleRockRoll m_roll;
    std::unique_ptr<IdleRockView> m_panel;
    QTimer m_displayLink;
    bool m_isInteractionLocked = false;
    // Cleared when the screen goes away or its visible frame changes, so the
    // sizes are computed again.
    QPointer<QScreen> m_activeScreen;
    QMetaObject::Connection m_activeScreenWatch;
    QSizeF m_activePanelSize{92, 92};
    double m_activeScale = 1.0;
    QPointF m_currentOrigin;
    QPointF m_targetOrigin;
    bool m_hasOrigin = false;
    std::optional<double> m_lastRollAngle;

    // The window's frame as last set (y-up).
    DesktopRect m_panelFrame;
    // Period (ms) of a frame at the screen's refresh rate.
    int m_refreshInterval = 16;
    QPointF m_lastMouseLocation;
    double m_stillSeconds = 0;
    bool m_isResting = false;
};
