/*
 * Tests TrayIcon under a widget application that QtTestApplication::ensureWidgets sets up.
 * handleActivation turns a tray activation reason plus keyboard modifiers into at most one
 * activationRequested(contextClick, position) signal. The icon carries its own one-item context
 * menu: popUpMenu opens it and emits menuOpened only when it was not already showing, and its
 * action emits quitChosen. The static menuPlace computes where a menu of a given size goes next to
 * an icon's rectangle.
 */
#include "App/TrayIcon.h"

#include "QtTestApplication.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QIcon someIcon()
{
    // Any non-null icon is enough to construct the tray icon.
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::gray);
    return QIcon(pixmap);
}

TEST(TrayIcon, AClickAsksForTheMenuOrThePanel)
{
    QtTestApplication::ensureWidgets();
    TrayIcon tray(someIcon());
    // Each recorded emission holds the context-click flag at index 0 and the click position at
    // index 1.
    QSignalSpy asked(&tray, &TrayIcon::activationRequested);
    struct Case {
        const char *what;
        QSystemTrayIcon::ActivationReason reason;
        Qt::KeyboardModifiers modifiers;
        int requests;
        bool contextClick;
    };
    // Ctrl turns a left click into a context request, but Shift alone does not. A right click is
    // always a context request. A plain double click asks for nothing, while a Ctrl double click
    // counts as a context request. Middle clicks never ask.
    const Case cases[] = {
        {"left click", QSystemTrayIcon::Trigger, Qt::NoModifier, 1, false},
        {"Ctrl + left click", QSystemTrayIcon::Trigger, Qt::ControlModifier, 1, true},
        {"Ctrl + Shift + left click", QSystemTrayIcon::Trigger, Qt::ControlModifier | Qt::ShiftModifier, 1, true},
        {"Shift + left click", QSystemTrayIcon::Trigger, Qt::ShiftModifier, 1, false},
        {"right click", QSystemTrayIcon::Context, Qt::NoModifier, 1, true},
        {"Ctrl + right click", QSystemTrayIcon::Context, Qt::ControlModifier, 1, true},
        {"double click", QSystemTrayIcon::DoubleClick, Qt::NoModifier, 0, false},
        // An XEmbed tray's report of a Ctrl + click soon after a click.
        {"Ctrl + double click", QSystemTrayIcon::DoubleClick, Qt::ControlModifier, 1, true},
        {"middle click", QSystemTrayIcon::MiddleClick, Qt::NoModifier, 0, false},
        {"Ctrl + middle click", QSystemTrayIcon::MiddleClick, Qt::ControlModifier, 0, false},
    };
    for (const Case &c : cases) {
        // The spy is cleared for each case so that counts and indexes refer to that case only.
        asked.clear();
        // The same point is passed each time and must come back unchanged in the signal.
        tray.handleActivation(c.reason, c.modifiers, QPoint(40, 7));
        ASSERT_EQ(asked.count(), c.requests) << c.what;
        if (c.requests) {
            EXPECT_EQ(asked[0][0].toBool(), c.contextClick) << c.what;
            EXPECT_EQ(asked[0][1].toPoint(), QPoint(40, 7)) << c.what;
        }
    }
}

TEST(TrayIcon, TheMenuIsTheIconsOwnAndSaysWhenItOpensAndQuits)
{
    QtTestApplication::ensureWidgets();
    TrayIcon tray(someIcon());
    // Set on the icon itself, so a StatusNotifierItem host gets it exported.
    EXPECT_EQ(tray.systemTrayIcon()->contextMenu(), tray.menu());
    // The menu holds exactly one action, the quit entry.
    ASSERT_EQ(tray.menu()->actions().size(), 1);
    EXPECT_EQ(tray.menu()->actions()[0]->text(), QStringLiteral("종료"));

    QSignalSpy opened(&tray, &TrayIcon::menuOpened);
    QSignalSpy quit(&tray, &TrayIcon::quitChosen);
    // No tray under the offscreen platform: no geometry, the click decides.
    EXPECT_TRUE(tray.geometry().isEmpty());
    // With no icon geometry, the menu is placed from the given click point.
    tray.popUpMenu(QPoint(300, 12));
    EXPECT_TRUE(tray.menu()->isVisible());
    EXPECT_EQ(opened.count(), 1);
    // Asked again while it shows (an XEmbed tray opened it first): it does
    // not open a second time.
    tray.popUpMenu(QPoint(700, 500));
    EXPECT_EQ(opened.count(), 1);
    // Triggering the menu's only action emits quitChosen.
    tray.menu()->actions()[0]->trigger();
    EXPECT_EQ(quit.count(), 1);
    tray.menu()->close();
}

TEST(TrayIcon, TheMenuGoesUnderAnIconAtTheTopAndOverOneAtTheBottom)
{
    QtTestApplication::ensureWidgets();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize menu(120, 30);
    struct Case {
        const char *what;
        QRect icon;
        QPoint place;
    };
    // The menu is 120×30 and the gap is 4 px. An icon whose top is at y=1 and whose height is 22
    // ends at 23, so the menu starts at 23+4=27. An icon at the bottom puts the menu's lower edge
    // 4 px above the icon's top. In the corner, aligning the menu's left edge with the icon's
    // would overflow the screen, so the menu's right edge is pulled in to screen.right() instead,
    // giving x = right+1-120.
    const Case cases[] = {
        {"top bar", QRect(500, 1, 22, 22), QPoint(500, 27)},
        {"bottom bar", QRect(500, screen.bottom() - 22, 22, 22), QPoint(500, screen.bottom() - 22 - 4 - 30)},
        {"top right corner", QRect(screen.right() - 21, 1, 22, 22), QPoint(screen.right() + 1 - 120, 27)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrayIcon::menuPlace(c.icon, menu), c.place) << c.what;
}

} // namespace
