/*
 * Tests AppDelegate against a real Analytics whose queued records the fixture reads back as event
 * names and properties, so each check is about what was recorded and in what order. Each test gets
 * a freshly launched delegate whose panel content is a plain label, and drives it through tray
 * clicks, the status menu, raising from a second launch, focus loss, termination and state
 * changes. SingleInstance tests use RunningCopy, which claims on its own thread to stand in for
 * another process while the test thread tries a later launch. One table-driven test prepares
 * leftovers at the lock and socket paths and checks which of them still let a new copy claim and
 * hold the lock.
 */
#include "App/AppDelegate.h"
#include "App/SingleInstance.h"

#include "Analytics.h"
#include "App/IdleRockController.h"
#include "App/TrayIcon.h"
#include "LoopbackHttpServer.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    // A widgets application must exist before any QWidget such as the panel, label or menu is
    // built.
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        // The factory receives the state and analytics and returns the panel's content; here a
        // label with fixed text.
        delegate = std::make_unique<AppDelegate>(
            analytics, [](AppState &, Analytics &) -> QWidget * { return new QLabel(QStringLiteral("content")); });
        // Launching in SetUp means every test starts with App Launched already queued.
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
        // Searching from the newest record gives the latest properties of a repeated event; a
        // missing event yields an empty object.
        for (auto it = analytics.queue().rbegin(); it != analytics.queue().rend(); ++it)
            if (it->value("event") == event)
                return it->value("properties").toObject();
        return {};
    }

    // Members are built in declaration order, so home exists before analytics and the delegate and
    // is destroyed after them.
    TemporaryDataHome home;
    Analytics analytics{
        Analytics::Environment{"0123456789abcdef0123456789abcdef", refusingUrl(), "1.0.0", "6.1.0", "Test"}};
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchStartsAnalyticsAndTheTrayIcon)
{
    EXPECT_EQ(events().first(), QStringLiteral("App Launched"));
    EXPECT_EQ(analytics.currentScreen(), QStringLiteral("onboarding"));
    ASSERT_TRUE(delegate->statusItem());
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    // The panel pointer stays null until the first click creates it.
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
    // The menu holds exactly one action, the quit action, and triggering it emits quitRequested.
    EXPECT_EQ(delegate->statusMenu()->actions()[0]->text(), QStringLiteral("종료"));
    QSignalSpy quit(delegate.get(), &AppDelegate::quitRequested);
    delegate->statusMenu()->actions()[0]->trigger();
    EXPECT_EQ(quit.count(), 1);
    // Closing the menu keeps a visible popup from carrying into later steps.
    delegate->statusMenu()->close();
}

TEST_F(AppDelegateTest, CtrlLeftClickThroughTheIconsSignalOpensTheMenu)
{
    // Ctrl held, as the window system reports it to the application.
    QWindow keyboard;
    // The key press goes to a shown window; the assert confirms that the modifier state queried by
    // the application now includes Ctrl.
    keyboard.show();
    QTest::keyPress(&keyboard, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier);
    // A plain Trigger activation while Ctrl is held must be routed to the menu instead of the
    // panel.
    Q_EMIT delegate->statusItem()->activated(QSystemTrayIcon::Trigger);
    // Ctrl is released before the second activation so that one takes the panel path.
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
    // A context activation while the panel is visible opens the menu and neither closes nor
    // reopens the panel.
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
    // Termination records the close with how = quit, and the slice from Panel Closed shows App
    // Quit directly after it.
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
    // The wish is added before opening so both counts in Panel Opened are 1.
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
    // The second close is ignored: each opening records at most one close.
    delegate->trackPanelClosed(QStringLiteral("click_outside"));
    EXPECT_EQ(events().count("Panel Closed"), 1);
    const QJsonObject closed = last("Panel Closed");
    EXPECT_EQ(closed.value("how"), QStringLiteral("click_outside"));
    EXPECT_EQ(closed.value("last_screen"), QStringLiteral("onboarding"));
    // Closed straight after opening, the whole-second duration is 0.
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
    // Hidden directly, without trackPanelClosed: termination then records no close, and App Quit
    // is last.
    delegate->panel()->hide();
    delegate->applicationWillTerminate();
    EXPECT_EQ(events().count("Panel Closed"), 0);
    EXPECT_EQ(events().last(), QStringLiteral("App Quit"));
}

TEST_F(AppDelegateTest, SubscriptionsFollowTheStateAndSuppressRepeats)
{
    AppState &state = delegate->state();
    // The icon's cache key changes only when a new icon is set, so it shows whether the colour
    // change rebuilt the icon.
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
    // Hiding the rock keeps its window from staying shown past this test.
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

// A running copy as another process would be: its own thread answers while
// the test's thread waits in claim().
class RunningCopy {
public:
    // The thread starts before the blocking call, and the call returns only after claim() ran, so
    // claimed() is final once construction ends.
    explicit RunningCopy(const QString &folder)
    {
        m_thread.start();
        // m_context lives on m_thread, so the lambda runs there and SingleInstance is created,
        // claimed and serviced on that thread while the test thread blocks or waits.
        QMetaObject::invokeMethod(
            &m_context,
            [this, folder] {
                m_instance = new SingleInstance(folder);
                m_claimed = m_instance->claim();
                // A direct connection increments the counter on the copy's own thread; it is
                // atomic because the test thread reads it.
                QObject::connect(
                    m_instance, &SingleInstance::showRequested, m_instance, [this] { ++m_shown; },
                    Qt::DirectConnection);
            },
            Qt::BlockingQueuedConnection);
    }
    ~RunningCopy()
    {
        // The instance is deleted on the thread it was made on, before that thread is stopped.
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_instance; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool claimed() const { return m_claimed; }
    int shown() const { return m_shown; }

private:
    QThread m_thread;
    struct Context : QObject {
        explicit Context(QThread &thread) { moveToThread(&thread); }
    } m_context{m_thread};
    SingleInstance *m_instance = nullptr;
    bool m_claimed = false;
    std::atomic<int> m_shown = 0;
};

TEST(SingleInstance, ALaterLaunchAsksTheFirstToShowItsPanel)
{
    QtTestApplication::ensureWidgets();
    TemporaryDataHome home;
    QDir().mkpath(home.folder());
    RunningCopy first(home.folder());
    ASSERT_TRUE(first.claimed());
    // The later launch runs on the test thread: its claim fails and it notifies the first, whose
    // thread handles the request while qWaitFor spins.
    SingleInstance second(home.folder());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(second.notifiedRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.shown() == 1; }, 5000));
}

// What a power cut, a crash or a hung copy leaves in the lock's place.
// Only a copy that answers keeps a later launch from running.
TEST(SingleInstance, OnlyACopyThatAnswersCountsAsRunning)
{
    QtTestApplication::ensureWidgets();
    // Holder is declared before the RunningCopy in the loop, so the copy is destroyed first and
    // the held descriptors are closed after it.
    struct Holder {
        int lockFd = -1;
        int socketFd = -1;
        ~Holder()
        {
            for (int fd : {lockFd, socketFd})
                if (fd >= 0)
                    ::close(fd);
        }
    };
    // Holds the lock as another process's open file would (an flock on its
    // own open file conflicts even within one process).
    auto holdLock = [](const QString &path, Holder &holder) {
        holder.lockFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0600);
        return holder.lockFd >= 0 && ::flock(holder.lockFd, LOCK_EX | LOCK_NB) == 0;
    };
    // A socket that takes connections but never reads: a copy that hangs.
    auto listenSilently = [](const QString &path, Holder &holder) {
        holder.socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is value-initialised and at most size − 1 bytes are copied, so sun_path
        // always ends with a zero byte.
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        return ::bind(holder.socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(holder.socketFd, 4) == 0;
    };
    // holdsLock is whether, after the copy claims, isHeld reports the lock as held.
    const struct {
        const char *name;
        std::function<bool(const SingleInstance &, Holder &)> prepare;
        bool holdsLock;
    } cases[] = {
        {"no lock", [](const SingleInstance &, Holder &) { return true; }, true},
        {"empty lock file",
         [](const SingleInstance &i, Holder &) {
             TemporaryDataHome::write(i.lockPath(), "");
             return true;
         },
         true},
        {"garbage lock file",
         [](const SingleInstance &i, Holder &) {
             TemporaryDataHome::write(i.lockPath(), "\x01\x02garbage");
             return true;
         },
         true},
        {"empty folder as lock", [](const SingleInstance &i, Holder &) { return QDir().mkdir(i.lockPath()); }, true},
        {"stale socket, lock free",
         [&](const SingleInstance &i, Holder &h) {
             // The socket is bound and then closed, leaving its file behind with no listener.
             const bool made = listenSilently(i.socketPath(), h);
             ::close(h.socketFd);
             h.socketFd = -1;
             return made;
         },
         true},
        {"held, nobody listens", [&](const SingleInstance &i, Holder &h) { return holdLock(i.lockPath(), h); }, true},
        {"held by a copy that hangs",
         [&](const SingleInstance &i, Holder &h) {
             return holdLock(i.lockPath(), h) && listenSilently(i.socketPath(), h);
         },
         true},
        // Neither removable nor writable: runs without a lock.
        {"folder with files as lock",
         [](const SingleInstance &i, Holder &) {
             // Writing a file inside makes the lock path a non-empty directory.
             TemporaryDataHome::write(i.lockPath() + "/inside", "x");
             return true;
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDataHome home;
        QDir().mkpath(home.folder());
        Holder holder;
        {
            // The probe is used only for its paths and is destroyed without claiming, before the
            // copy starts.
            SingleInstance probe(home.folder());
            ASSERT_TRUE(c.prepare(probe, holder));
        }
        // Claimed where a later launch can ask it, as in another process.
        RunningCopy instance(home.folder());
        EXPECT_TRUE(instance.claimed());
        EXPECT_EQ(SingleInstance::isHeld(home.folder()), c.holdsLock);
        if (c.holdsLock) {
            struct stat st { };
            ASSERT_EQ(::stat(QFile::encodeName(home.folder() + "/instance.lock").constData(), &st), 0);
            // Only the permission bits are compared; the lock file must be readable and writable
            // by its owner alone.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            // It now answers a later launch itself.
            SingleInstance later(home.folder());
            // A later launch must fail to claim and must reach the copy that now holds the lock.
            EXPECT_FALSE(later.claim());
            EXPECT_TRUE(later.notifiedRunningInstance());
        }
    }
}

TEST(SingleInstance, IsHeldOnlyWhileAnInstanceRuns)
{
    QtTestApplication::ensureWidgets();
    TemporaryDataHome home;
    QDir().mkpath(home.folder());
    EXPECT_FALSE(SingleInstance::isHeld(home.folder()));
    {
        SingleInstance running(home.folder());
        ASSERT_TRUE(running.claim());
        EXPECT_TRUE(SingleInstance::isHeld(home.folder()));
    }
    // The file stays behind; nobody holds it.
    EXPECT_TRUE(QFileInfo::exists(home.folder() + "/instance.lock"));
    EXPECT_FALSE(SingleInstance::isHeld(home.folder()));
}

} // namespace
