#pragma once

// The tray application: owns the one AppState, the tray icon showing the
// user's rock (TrayIcon, which speaks tray), the floating panel that hosts
// every screen, and the idle rock. It decides what a click on the icon opens
// and where the panel goes (PanelPlacement). Subscriptions keep the icon, the
// panel height and the idle rock in step with the state; the panel's opening
// and closing and the menu's opening are recorded.

#include "AppState.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class Analytics;
class IdleRockController;
class QMenu;
class QSystemTrayIcon;
class QWidget;
class TrayIcon;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Makes the panel's content for the state (the zoomed root view).
    using ContentFactory = std::function<QWidget *(AppState &state, Analytics &analytics)>;

    // Creates the state, which loads the data document.
    AppDelegate(Analytics &analytics, ContentFactory makeContent, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Launch: fonts, analytics, the tray icon, the idle rock, the
    // subscriptions. `idleRock` is false where the desktop cannot place a
    // click-through window (no X11).
    void applicationDidFinishLaunching(bool idleRock = true);
    // Quit: records the close and "App Quit" and sends within 2 seconds.
    void applicationWillTerminate();

    // A tray click: the menu for a context click or with Ctrl held,
    // otherwise the panel.
    void statusItemClicked(bool contextClick, QPoint cursor);
    void togglePanel(QPoint cursor);
    // Shows the panel (made on first use) and records "Panel Opened".
    void showPanel(QPoint cursor);
    // A second launch: an open panel comes to the front, nothing recorded;
    // a hidden one opens as on a click.
    void raisePanel(QPoint cursor);
    void showStatusMenu(QPoint cursor);
    void quitApp();
    void applyHeight(bool tall);
    // Where the panel goes (Qt coordinates), or nothing without a screen.
    std::optional<QRect> panelFrame(bool tall) const;
    void trackPanelClosed(const QString &how);
    // The application lost the focus: the panel closes ("click_outside").
    void applicationDidResignActive();

    AppState &state() { return m_state; }
    QWidget *panel() const { return m_panel; }
    TrayIcon *tray() const { return m_statusItem.get(); }
    QSystemTrayIcon *statusItem() const;
    QMenu *statusMenu() const;
    IdleRockController *idleRockController() const { return m_idleRock.get(); }

Q_SIGNALS:
    // The user chose "종료".
    void quitRequested();

private:
    void makePanel();
    void subscribe();
    // The icon's place in Qt coordinates: its tray geometry when the tray
    // reports one, else an empty rectangle at the click.
    QRect iconGeometry() const;

    Analytics &m_analytics;
    ContentFactory m_makeContent;
    AppState m_state;
    std::unique_ptr<TrayIcon> m_statusItem;
    QPointer<QWidget> m_panel;
    std::unique_ptr<IdleRockController> m_idleRock;
    std::optional<QDateTime> m_panelOpenedAt;
    QPoint m_lastClick;
    QElapsedTimer m_panelHiddenOnDeactivation;
};
