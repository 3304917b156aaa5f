#include "App/TrayIcon.h"

#include "Render/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QScreen>

#include <algorithm>

TrayIcon::TrayIcon(const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>(icon))
{
    m_menu->addAction(QStringLiteral("종료"), this, &TrayIcon::quitChosen);
    // The font only when the menu first shows: loading it is much of a fresh
    // start's memory. The menu sizes itself after this signal.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        useMenuFont();
        Q_EMIT menuOpened();
    });

    m_icon->setToolTip(QStringLiteral("툼볼톤"));
    // A StatusNotifierItem host shows only the menu the item exports, and
    // Qt fills that export only from a menu set before the icon is shown.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        handleActivation(reason, QGuiApplication::queryKeyboardModifiers(), QCursor::pos());
    });
}

TrayIcon::~TrayIcon()
{
    // The icon lets go of the menu before the menu goes.
    m_icon.reset();
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}

void TrayIcon::show()
{
    m_icon->show();
}

QRect TrayIcon::geometry() const
{
    const QRect tray = m_icon->geometry();
    return tray.isValid() && !tray.isEmpty() ? tray : QRect();
}

void TrayIcon::handleActivation(QSystemTrayIcon::ActivationReason reason, Qt::KeyboardModifiers modifiers,
                                QPoint cursor)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    // An XEmbed tray reports a second click soon after the first as a double
    // click, not as a click: with Ctrl held it still asks for the menu; a
    // plain one is the second half of a click that already acted.
    if (reason == QSystemTrayIcon::DoubleClick && !ctrl)
        return;
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context
        && reason != QSystemTrayIcon::DoubleClick)
        return;
    const bool contextClick = reason != QSystemTrayIcon::Trigger || ctrl;
    Q_EMIT activationRequested(contextClick, cursor);
}

void TrayIcon::popUpMenu(QPoint cursor)
{
    useMenuFont();
    const QRect icon = geometry();
    // An XEmbed tray's right click has already opened the menu at the
    // cursor: it moves beside the icon like a menu we open.
    if (m_menu->isVisible()) {
        if (!icon.isEmpty())
            m_menu->move(menuPlace(icon, m_menu->size()));
        return;
    }
    m_menu->popup(icon.isEmpty() ? cursor : menuPlace(icon, m_menu->sizeHint()));
}

QPoint TrayIcon::menuPlace(const QRect &icon, QSize menu)
{
    // Just under the icon; over it for an icon in the lower half of its
    // screen (a bottom bar); kept on the screen.
    const QScreen *screen = QGuiApplication::screenAt(icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(icon.topLeft(), menu);
    const bool above = icon.center().y() > area.center().y();
    const int y = above ? icon.top() - 4 - menu.height() : icon.bottom() + 1 + 4;
    const int x = std::max(area.left(), std::min(icon.left(), area.right() + 1 - menu.width()));
    return QPoint(x, std::max(area.top(), std::min(y, area.bottom() + 1 - menu.height())));
}

void TrayIcon::useMenuFont()
{
    if (!m_menuFontSet)
        m_menu->setFont(Theme::font(14, QFont::Normal));
    m_menuFontSet = true;
}
