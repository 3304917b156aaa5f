#include "App/TrayIcon.h"

#include "Render/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>

TrayIcon::TrayIcon(const QIcon &icon, QObject *parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(std::make_unique<QSystemTrayIcon>(icon))
{
    m_menu->setFont(Theme::font(14, QFont::Normal));
    m_menu->addAction(QStringLiteral("종료"), this, &TrayIcon::quitChosen);
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::menuOpened);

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
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
        return;
    const bool contextClick = reason == QSystemTrayIcon::Context || (modifiers & Qt::ControlModifier);
    Q_EMIT activationRequested(contextClick, cursor);
}

void TrayIcon::popUpMenu(QPoint cursor)
{
    const QRect icon = geometry();
    const QPoint at = icon.isEmpty() ? cursor : QPoint(icon.left(), icon.bottom() + 1 + 4);
    // An XEmbed tray's right click has already opened the menu at the cursor.
    if (m_menu->isVisible()) {
        m_menu->move(at);
        return;
    }
    m_menu->popup(at);
}
