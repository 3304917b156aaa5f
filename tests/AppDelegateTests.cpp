#include "App/AppDelegate.h"
#include "App/SingleInstance.h"

#include "Analytics.h"
#include "App/IdleRockController.h"
#include "App/TrayIcon.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QUrl closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
}

class AppDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        delegate = std::make_unique<AppDelegate>(
            analytics, [](AppState &, Analytics &) -> QWidget * { return new QLabel(QStringLiteral("content")); });
        delegate->applicationDidFinishLaunching(true);
    }

    QStringList events() const
    {
        QStringList names;
        for (const QJsonObject &record : analytics.queue())
            names << record.value("event").toString();
        return names;
    }

    QJsonObject last(const QString &event) const
    {
        for (auto it = analytics.queue().rbegin(); it != analytics.queue().rend(); ++it)
            if (it->value("event") == event)
                return it->value("properties").toObject();
        return {};
    }

    TemporaryDataHome home;
    Analytics analytics{
        Analytics::Environment{"0123456789abcdef0123456789abcdef", closedPort(), "1.0.0", "6.1.0", "Test"}};
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchStartsAnalyticsAndTheTrayIcon)
{
    EXPECT_EQ(events().first(), QStringLiteral("App Launched"));
    EXPECT_EQ(analytics.currentScreen(), QStringLiteral("onboarding"));
    ASSERT_TRUE(delegate->statusItem());
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    EXPECT_FALSE(delegate->panel()); // made on the first click
    // Not onboarded and not choosing: no idle rock yet.
    EXPECT_FALSE(delegate->idleRockController()->isShown());
}

TEST_F(AppDelegateTest, ContextClickOpensTheMenuNeverThePanel)
{
    delegate->statusItemClicked(true, QPoint(500, 10));
    EXPECT_TRUE(delegate->statusMenu()->isVisible());
    EXPECT_EQ(events().last(), QStringLiteral("Status Menu Opened"));
    EXPECT_FALSE(delegate->panel());
    ASSERT_EQ(delegate->statusMenu()->actions().size(), 1);
    EXPECT_EQ(delegate->statusMenu()->actions()[0]->text(), QStringLiteral("종료"));
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    delegate->statusMenu()->actions()[0]->trigger();
    EXPECT_EQ(quit.count(), 1);
    delegate->statusMenu()->close();
}

TEST_F(AppDelegateTest, CtrlLeftClickThroughTheIconsSignalOpensTheMenu)
{
    // Ctrl held, as the window system reports it to the application.
    QWindow keyboard;
    keyboard.show();
    QTest::keyPress(&keyboard, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    Q_EMIT delegate->statusItem()->activated(QSystemTrayIcon::Trigger);
    QTest::keyRelease(&keyboard, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(events().last(), QStringLiteral("Status Menu Opened"));
    EXPECT_TRUE(delegate->statusMenu()->isVisible());
    EXPECT_FALSE(delegate->panel());
    delegate->statusMenu()->close();

    // The same signal without Ctrl opens the panel.
    ASSERT_FALSE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    Q_EMIT delegate->statusItem()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(delegate->panel());
    EXPECT_TRUE(delegate->panel()->isVisible());
    EXPECT_EQ(events().count("Status Menu Opened"), 1);
}

TEST_F(AppDelegateTest, TheMenuOpensWhileThePanelIsOpenAndLeavesItAlone)
{
    delegate->statusItemClicked(false, QPoint(600, 5));
    ASSERT_TRUE(delegate->panel()->isVisible());
    Q_EMIT delegate->statusItem()->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(events().count("Status Menu Opened"), 1);
    EXPECT_TRUE(delegate->statusMenu()->isVisible());
    EXPECT_TRUE(delegate->panel()->isVisible());
    EXPECT_EQ(events().count("Panel Opened"), 1);
    EXPECT_EQ(events().count("Panel Closed"), 0);

    // "종료" with the panel open: the close is recorded, then the quit.
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    delegate->statusMenu()->actions()[0]->trigger();
    ASSERT_EQ(quit.count(), 1);
    delegate->statusMenu()->close();
    delegate->applicationWillTerminate();
    EXPECT_EQ(last("Panel Closed").value("how"), QStringLiteral("quit"));
    EXPECT_EQ(events().mid(events().indexOf("Panel Closed")), (QStringList{"Panel Closed", "App Quit"}));
}

TEST_F(AppDelegateTest, ASecondLaunchRaisesAnOpenPanelWithoutRecording)
{
    // Hidden (never made): it opens and records.
    delegate->raisePanel(QPoint(600, 5));
    ASSERT_TRUE(delegate->panel()->isVisible());
    EXPECT_EQ(events().count("Panel Opened"), 1);
    // Already open: it comes to the front, nothing recorded.
    delegate->raisePanel(QPoint(600, 5));
    EXPECT_TRUE(delegate->panel()->isVisible());
    EXPECT_EQ(events().count("Panel Opened"), 1);
    // The close still reports the first opening.
    delegate->trackPanelClosed(QStringLiteral("status_item"));
    EXPECT_EQ(events().count("Panel Closed"), 1);
    // Hidden again: the next launch opens it and records.
    delegate->panel()->hide();
    delegate->raisePanel(QPoint(600, 5));
    EXPECT_EQ(events().count("Panel Opened"), 2);
}

TEST_F(AppDelegateTest, PanelOpensWithItsCountsAndClosesOnce)
{
    delegate->state().addWish(QStringLiteral("하나"));
    delegate->statusItemClicked(false, QPoint(600, 5));
    ASSERT_TRUE(delegate->panel());
    EXPECT_TRUE(delegate->panel()->isVisible());
    EXPECT_EQ(delegate->panel()->width(), 320);
    const QJsonObject opened = last("Panel Opened");
    EXPECT_EQ(opened.value("has_onboarded"), QJsonValue(false));
    EXPECT_EQ(opened.value("total_wish_count").toInt(), 1);
    EXPECT_EQ(opened.value("this_week_wish_count").toInt(), 1);

    delegate->trackPanelClosed(QStringLiteral("click_outside"));
    delegate->trackPanelClosed(QStringLiteral("click_outside"));
    EXPECT_EQ(events().count("Panel Closed"), 1);
    const QJsonObject closed = last("Panel Closed");
    EXPECT_EQ(closed.value("how"), QStringLiteral("click_outside"));
    EXPECT_EQ(closed.value("last_screen"), QStringLiteral("onboarding"));
    EXPECT_EQ(closed.value("open_duration_seconds").toInt(), 0);
}

TEST_F(AppDelegateTest, LosingFocusClosesThePanelAndTheSameClickDoesNotReopenIt)
{
    delegate->statusItemClicked(false, QPoint(600, 5));
    ASSERT_TRUE(delegate->panel()->isVisible());
    // A tray in another process takes the focus when its icon is clicked:
    // first the deactivation, then the click arrives.
    delegate->applicationDidResignActive();
    EXPECT_FALSE(delegate->panel()->isVisible());
    EXPECT_EQ(last("Panel Closed").value("how"), QStringLiteral("click_outside"));
    delegate->statusItemClicked(false, QPoint(600, 5));
    EXPECT_FALSE(delegate->panel()->isVisible());
    EXPECT_EQ(events().count("Panel Opened"), 1);
    // A later click opens it again.
    delegate->statusItemClicked(false, QPoint(600, 5));
    EXPECT_TRUE(delegate->panel()->isVisible());
    EXPECT_EQ(events().count("Panel Opened"), 2);
}

TEST_F(AppDelegateTest, QuitWithTheCloseRecordedOnlyWhileOpen)
{
    delegate->statusItemClicked(false, QPoint(600, 5));
    delegate->panel()->hide();
    delegate->applicationWillTerminate();
    EXPECT_EQ(events().count("Panel Closed"), 0);
    EXPECT_EQ(events().last(), QStringLiteral("App Quit"));
}

TEST_F(AppDelegateTest, SubscriptionsFollowTheStateAndSuppressRepeats)
{
    AppState &state = delegate->state();
    const qint64 before = delegate->statusItem()->icon().cacheKey();
    state.setRockColor(RockColor::original); // the same look: the icon stays
    EXPECT_EQ(delegate->statusItem()->icon().cacheKey(), before);
    state.setRockColor(RockColor::pink);
    EXPECT_NE(delegate->statusItem()->icon().cacheKey(), before);

    // The idle rock shows once onboarded, hides when switched off.
    state.setHasOnboarded(true);
    EXPECT_TRUE(delegate->idleRockController()->isShown());
    state.setIdleRockEnabled(false);
    EXPECT_FALSE(delegate->idleRockController()->isShown());
    state.setIdleRockEnabled(true);
    EXPECT_TRUE(delegate->idleRockController()->isShown());
    delegate->idleRockController()->hideRock();

    // The tall tower makes the panel taller, at least 470.
    delegate->statusItemClicked(false, QPoint(600, 5));
    const int normal = delegate->panel()->height();
    EXPECT_EQ(normal, 470);
    state.setPanelTall(true);
    EXPECT_GE(delegate->panel()->height(), normal);
    state.setPanelTall(false);
    EXPECT_EQ(delegate->panel()->height(), normal);
}

TEST(SingleInstance, ALaterLaunchAsksTheFirstToShowItsPanel)
{
    QtTestApplication::ensureWidgets();
    TemporaryDataHome home;
    QDir().mkpath(home.folder());
    SingleInstance first(home.folder());
    ASSERT_TRUE(first.claim());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    SingleInstance second(home.folder());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.notifiedRunningInstance());
    EXPECT_TRUE(shown.wait(2000) || shown.count() == 1);
    EXPECT_EQ(shown.count(), 1);
}

} // namespace
