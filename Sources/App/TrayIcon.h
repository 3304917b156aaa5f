#pragma once

// The rock in the system tray and its one-item menu ("종료"). It speaks tray
// only: it says that a click asked for something and where, and that the
// menu opened or "종료" was chosen; what opens, and where, is its owner's
// decision.
//
// Works on both tray kinds Qt serves: an XEmbed tray (the icon is a window
// of ours, the tray reports its geometry) and a StatusNotifierItem host (the
// host draws the icon and shows the menu the item exports over D-Bus; only
// the click reaches us, no geometry).

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSystemTrayIcon>

#include <memory>

class QIcon;
class QMenu;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(const QIcon &icon, QObject *parent = nullptr);
    ~TrayIcon() override;

    void setIcon(const QIcon &icon);
    // Shows the icon in the tray, its menu already in place.
    void show();

    // The icon's place in Qt coordinates as the tray reports it; empty where
    // the tray reports none.
    QRect geometry() const;

    // What the icon's activated signal runs: a right click, or any click with
    // Ctrl held, asks for the menu; a plain left click for the panel.
    void handleActivation(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers, QPoint cursor);

    // Pops the menu up just under the icon (over it at a bottom bar), at the
    // click without geometry. A menu the tray already opened moves there.
    void popUpMenu(QPoint cursor);
    // Where a menu of `menu` size goes beside an icon (Qt coordinates).
    static QPoint menuPlace(const QRect &icon, QSize menu);

    QSystemTrayIcon *systemTrayIcon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }

Q_SIGNALS:
    // A click on the icon: `contextClick` for the menu, else the panel.
    void activationRequested(bool contextClick, QPoint cursor);
    // The menu is about to show, whoever opened it (us, or an SNI host).
    void menuOpened();
    // "종료" was chosen.
    void quitChosen();

private:
    void useMenuFont();

    std::unique_ptr<QMenu> m_menu;
    bool m_menuFontSet = false;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
