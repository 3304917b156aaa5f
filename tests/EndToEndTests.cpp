// The real program on a real X server with a real tray host: first run
// through onboarding, a wish, the idle rock letting a click through, quitting
// from the tray menu; then, under a window manager, on a StatusNotifierItem
// host at the top and on an XEmbed tray at the bottom: the panel beside the
// icon and clear of the bar, the menu over an open panel, "종료"; the start
// on a data folder an unlucky machine left odd, and a signal in the first
// moments. Driven from outside with xdotool, as a person would.

#include "AppState.h"
#include "BackgroundHttpServer.h"
#include "HostileFile.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"
#include "XSession.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <numbers>
#include <sys/stat.h>

namespace {

// Places on the panel (320 × 470) the flow uses, in panel coordinates.
const QPoint padCentre(160, 195);
const QPoint keepButton(203, 429);
const QPoint stockRockSlot(88, 179);
const QPoint takeHomeButton(158, 427);
const QPoint wishField(158, 326);

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensure(); }

    // The program's windows of a size (the panel 320 × 470, the tray icon
    // 22 × 22), viewable ones only.
    std::optional<QRect> windowOfSize(const XSession &x, QSize size) const
    {
        for (qulonglong window : x.windowsOfClass(QStringLiteral("^tumbolt$"))) {
            const QRect geometry = x.geometry(window);
            if (geometry.size() == size && x.isViewable(window))
                return geometry;
        }
        return std::nullopt;
    }

    // The tray icon once the tray has docked it: the program's 22 × 22
    // window, viewable and inside the bar. It can be seen mapped a moment
    // before the tray puts it in its place, where a click goes astray.
    std::optional<QRect> dockedIcon(const XSession &x) const
    {
        const std::optional<QRect> icon = windowOfSize(x, QSize(22, 22));
        return icon && x.trayBar().contains(*icon) ? icon : std::nullopt;
    }

    // Clicks at `at` until `done` holds: the click that lands while the
    // program is still settling the screen beneath is simply repeated.
    static bool clickUntil(const XSession &x, QPoint at, const std::function<bool()> &done)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.click(at);
            if (QTest::qWaitFor(done, 1000))
                return true;
        }
        return false;
    }

    // The data document as the program last saved it.
    static QJsonObject document(const TemporaryDataHome &home)
    {
        return QJsonDocument::fromJson(TemporaryDataHome::read(home.dataFile())).object();
    }

    // The idle rock's window: square, rock-sized, viewable.
    static std::optional<QRect> idleRock(const XSession &x)
    {
        for (qulonglong window : x.windowsOfClass(QStringLiteral("^tumbolt$"))) {
            const QRect g = x.geometry(window);
            if (g.width() == g.height() && g.width() >= 60 && g.width() <= 140 && x.isViewable(window))
                return g;
        }
        return std::nullopt;
    }

    // Events the loopback server received, in order.
    static QStringList receivedEvents(const BackgroundHttpServer &server)
    {
        QStringList events;
        for (const auto &request : server.requests("/track")) {
            for (const QJsonValue &record : QJsonDocument::fromJson(request.body).array())
                events << record.toObject().value("event").toString();
        }
        return events;
    }
};

TEST_F(EndToEnd, FirstRunWishIdleRockAndQuit)
{
    QString missing;
    ASSERT_TRUE(XSession::toolsAvailable(&missing)) << "install with scripts/setup: " << missing.toStdString();
    XSession x;
    ASSERT_TRUE(x.isReady()) << x.error().toStdString();
    TemporaryDataHome home;
    BackgroundHttpServer server;
    server.respond("/track", 200, "1");
    server.respond("/engage", 200, "1");

    QProcessEnvironment env = x.environment();
    env.insert("XDG_DATA_HOME", home.dataHome());
    env.insert("HOME", home.root());
    env.insert("TUMBOLT_ANALYTICS_URL", server.baseUrl());
    env.insert("TUMBOLT_UPDATE_URL", server.baseUrl());
    auto program = XSession::launch(QStringLiteral("dbus-run-session"), {"--", QStringLiteral(TUMBOLT_BINARY)}, env);
    struct Guard {
        QProcess &process;
        ~Guard() { XSession::stop(process); }
    } guard{*program};

    // The tray icon is embedded.
    std::optional<QRect> icon;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (icon = dockedIcon(x)).has_value(); }, 10000))
        << program->readAll().toStdString();

    // A click on it opens the panel right under it.
    x.click(icon->center());
    std::optional<QRect> panel;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = windowOfSize(x, QSize(320, 470))).has_value(); }, 5000));
    EXPECT_EQ(panel->top(), icon->bottom() + 1 + 8);
    EXPECT_LE(panel->right(), 1280 - 8);
    auto at = [&](QPoint p) { return panel->topLeft() + p; };

    // Draw an outline around the eyes, keep it, take the stock rock home.
    QList<QPoint> loop;
    for (int i = 0; i <= 60; ++i) {
        const double t = 2 * std::numbers::pi * i / 60;
        loop << at(padCentre) + QPoint(int(95 * std::cos(t)), int(80 * std::sin(t)));
    }
    // Each step is done when the program has saved what it changed.
    x.drag(loop);
    ASSERT_TRUE(clickUntil(x, at(keepButton), [&] {
        const QJsonObject saved = document(home);
        return saved.contains("customRockShape") && saved.value("usesCustomRock") == QJsonValue(true);
    })) << "the outline was not kept";
    ASSERT_TRUE(clickUntil(x, at(stockRockSlot), [&] {
        return document(home).value("usesCustomRock") == QJsonValue(false);
    })) << "the stock rock was not chosen";
    ASSERT_TRUE(clickUntil(x, at(takeHomeButton), [&] {
        return document(home).value("hasOnboarded") == QJsonValue(true);
    })) << "onboarding did not finish";

    // Tell the rock a wish.
    x.click(at(wishField));
    x.type(QStringLiteral("hello rock"));
    x.key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return TemporaryDataHome::read(home.dataFile()).contains("\"text\":\"hello rock\""); }, 5000))
        << TemporaryDataHome::read(home.dataFile()).left(300).toStdString();
    const QJsonObject saved = document(home);
    EXPECT_TRUE(saved.value("hasOnboarded").toBool());
    EXPECT_FALSE(saved.value("usesCustomRock").toBool());
    EXPECT_TRUE(saved.contains("customRockShape"));

    // The idle rock: a window of its own that lets a click through to the
    // window beneath it (xev prints the clicks it gets).
    auto xev =
        XSession::launch(QStringLiteral("xev"), {"-geometry", "700x500+40+250", "-event", "button"}, x.environment());
    struct XevGuard {
        QProcess &process;
        ~XevGuard() { XSession::stop(process); }
    } xevGuard{*xev};
    const QRect xevArea(40, 250, 700, 500);
    // xev's window carries no class, only its title.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !x.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Event Tester$"})
                        .trimmed()
                        .isEmpty();
        },
        5000))
        << "xev did not map its window";
    x.moveMouse(QPoint(300, 450));
    // The rock comes to rest beside the cursor, over xev's window: the same
    // place for a third of a second.
    std::optional<QRect> rock;
    QElapsedTimer still;
    still.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<QRect> now = idleRock(x);
            if (now != rock) {
                rock = now;
                still.restart();
            }
            return rock && xevArea.contains(rock->center()) && still.elapsed() >= 300;
        },
        8000))
        << (rock ? QStringLiteral("%1,%2").arg(rock->x()).arg(rock->y()).toStdString() : "no idle rock");
    xev->readAll();
    x.click(rock->center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return xev->bytesAvailable() > 0 && xev->peek(4096).contains("ButtonPress"); }, 3000))
        << "the click did not reach the window under the rock";

    // Quit from the tray menu.
    x.click(icon->center(), 3);
    std::optional<QRect> menu;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (qulonglong window : x.windowsOfClass(QStringLiteral("^tumbolt$"))) {
                const QRect g = x.geometry(window);
                if (g.height() < 60 && g.width() > 40 && g.width() < 300 && x.isViewable(window)
                    && g.top() > icon->bottom()) {
                    menu = g;
                    return true;
                }
            }
            return false;
        },
        5000));
    x.click(menu->center());
    ASSERT_TRUE(program->waitForFinished(10000)) << "the program did not quit";
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);

    EXPECT_TRUE(QFileInfo::exists(home.folder() + "/analytics.json"));
    const QStringList events = receivedEvents(server);
    for (const char *event : {"App Launched", "Panel Opened", "Wish Created", "App Quit"}) {
        EXPECT_TRUE(events.contains(QString::fromLatin1(event))) << event << " in " << events.join(", ").toStdString();
    }
}

// Under openbox, on the given tray: the icon appears; a left click opens
// the 320-wide panel next to the click, clear of the bar and inside the work
// area; a right click with the panel open shows the menu; its "종료" ends
// the program in order.
class EndToEndDesktop : public EndToEnd {
protected:
    void runOnDesktop(XSession::Desktop desktop)
    {
        desktop.windowManager = true;
        QString missing;
        ASSERT_TRUE(XSession::toolsAvailable(&missing, desktop))
            << "install with scripts/setup: " << missing.toStdString();
        XSession x(desktop);
        ASSERT_TRUE(x.isReady()) << x.error().toStdString();
        const bool sni = desktop.tray == XSession::Desktop::Tray::statusNotifierTop;
        const QRect work = x.workArea();

        TemporaryDataHome home;
        BackgroundHttpServer server;
        server.respond("/track", 200, "1");
        server.respond("/engage", 200, "1");
        QProcessEnvironment env = x.environment();
        env.insert("XDG_DATA_HOME", home.dataHome());
        env.insert("XDG_CONFIG_HOME", home.configHome());
        env.insert("HOME", home.root());
        env.insert("TUMBOLT_ANALYTICS_URL", server.baseUrl());
        env.insert("TUMBOLT_UPDATE_URL", server.baseUrl());
        // On the SNI host's bus; the XEmbed runs get a bus of their own, with
        // no watcher on it, so Qt embeds the icon.
        auto program = sni
            ? XSession::launch(QStringLiteral(TUMBOLT_BINARY), {}, env)
            : XSession::launch(QStringLiteral("dbus-run-session"), {"--", QStringLiteral(TUMBOLT_BINARY)}, env);
        struct Guard {
            QProcess &process;
            ~Guard() { XSession::stop(process); }
        } guard{*program};

        // The icon appears: registered with the watcher and drawn in the
        // bar's middle, or embedded as a window of ours.
        QPoint click;
        if (sni) {
            QRect drawn;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !x.statusNotifierItems().isEmpty() && !(drawn = x.drawnInBar()).isEmpty(); }, 10000))
                << "no icon on the SNI host: items " << x.statusNotifierItems().join(u' ').toStdString() << " "
                << program->readAll().toStdString();
            click = drawn.center();
        } else {
            std::optional<QRect> icon;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (icon = dockedIcon(x)).has_value(); }, 10000))
                << program->readAll().toStdString();
            EXPECT_TRUE(x.trayBar().contains(icon->center()));
            click = icon->center();
        }

        // The bar reserves its room: the work area leaves it out.
        const QRect bar = x.trayBar();
        ASSERT_FALSE(work.intersects(bar)) << "work area " << work.y() << "+" << work.height() << ", bar " << bar.y();

        // A left click opens the panel beside the click, clear of the bar.
        std::optional<QRect> panel;
        ASSERT_TRUE(clickUntilPanel(x, click, panel)) << program->readAll().toStdString();
        // Centred on the click where the work area allows; below a top bar,
        // above a bottom one, 8 from the icon or the work area's edge.
        const int left = std::clamp(click.x() - 160, work.left() + 8, work.right() + 1 - 8 - 320);
        const bool bottom = desktop.tray == XSession::Desktop::Tray::xembedBottom;
        const int top = bottom ? std::min(click.y() - 11 - 8, work.bottom() + 1 - 8) - 470
                               : std::max(bar.bottom() + 1, work.top()) + 8;
        const QRect expected(left, top, 320, 470);
        // The window manager may show it a moment before it takes its place.
        const bool placed =
            QTest::qWaitFor([&] { return (panel = windowOfSize(x, QSize(320, 470))) == expected; }, 2000);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(placed) << panel->x() << "," << panel->y() << " for a click at " << click.x() << "," << click.y();
        EXPECT_EQ(*panel, expected) << panel->x() << "," << panel->y() << " for a click at " << click.x() << ","
                                    << click.y();
        EXPECT_FALSE(panel->intersects(bar));
        EXPECT_TRUE(work.adjusted(8, 8, -8, -8).contains(*panel));

        // With the panel open, Ctrl + left click shows the program's menu and
        // Escape closes it; a right click shows the menu the tray host shows
        // (on an SNI host, the one the item exports).
        const auto menuOf = [&](const QString &owner) {
            std::optional<QRect> found;
            for (qulonglong window : x.windowsOfClass(owner)) {
                const QRect g = x.geometry(window);
                if (g.height() < 80 && g.width() > 30 && g.width() < 400 && g != x.trayBar() && x.isViewable(window)
                    && g.size() != QSize(22, 22))
                    found = g;
            }
            return found;
        };
        const QString ownMenu = QStringLiteral("^tumbolt$");
        x.clickHolding(QStringLiteral("ctrl"), click);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menuOf(ownMenu).has_value(); }, 5000))
            << "no menu on Ctrl + click " << program->readAll().toStdString();
        EXPECT_TRUE(windowOfSize(x, QSize(320, 470)).has_value()) << "the panel went away";
        x.key(QStringLiteral("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menuOf(ownMenu).has_value(); }, 5000)) << "the menu stayed";

        x.click(click, 3);
        std::optional<QRect> menu;
        const QString menuOwner = sni ? QStringLiteral("^gtk-sni-tray-standalone$") : ownMenu;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = menuOf(menuOwner)).has_value(); }, 5000)) << "no menu";
        EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(*menu)) << menu->x() << "," << menu->y();

        // "종료", its one item, ends the program in order.
        x.click(menu->center());
        ASSERT_TRUE(program->waitForFinished(10000)) << "the program did not quit";
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
        const QStringList events = receivedEvents(server);
        EXPECT_EQ(events.count("Status Menu Opened"), 2) << events.join(", ").toStdString();
        EXPECT_EQ(events.count("Panel Opened"), 1) << events.join(", ").toStdString();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.last(), QStringLiteral("App Quit")) << events.join(", ").toStdString();
        EXPECT_LT(events.indexOf("Panel Opened"), events.indexOf("Panel Closed")) << events.join(", ").toStdString();
    }

    // Clicks until the panel shows (the first click may land while the
    // program is still settling in the tray).
    bool clickUntilPanel(const XSession &x, QPoint at, std::optional<QRect> &panel) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            x.click(at);
            if (QTest::qWaitFor([&] { return (panel = windowOfSize(x, QSize(320, 470))).has_value(); }, 3000))
                return true;
        }
        return false;
    }
};

TEST_F(EndToEndDesktop, StatusNotifierHostAtTheTop)
{
    runOnDesktop({XSession::Desktop::Tray::statusNotifierTop});
}

TEST_F(EndToEndDesktop, XEmbedTrayAtTheBottomWithItsStrut)
{
    runOnDesktop({XSession::Desktop::Tray::xembedBottom});
}

// Whatever the data folder holds, the tray icon shows, and a TERM ends the
// program in order.
TEST_F(EndToEnd, TheTrayIconShowsWhateverTheDataFolderHolds)
{
    QString missing;
    ASSERT_TRUE(XSession::toolsAvailable(&missing)) << "install with scripts/setup: " << missing.toStdString();
    XSession x;
    ASSERT_TRUE(x.isReady()) << x.error().toStdString();
    using Kind = HostileFile::Kind;
    const struct {
        const char *name;
        const char *entry; // in the data folder
        HostileFile file;
        bool readOnlyFolder;
        bool keptAsIs = true; // an odd lock is ours to take over
    } cases[] = {
        {"read-only data folder", "data.json", {"document", Kind::bytes, R"({"hasOnboarded":true,"wishes":[]})"}, true},
        {"empty lock file", "instance.lock", {"empty", Kind::bytes, ""}, false, false},
        {"lock folder that cannot be removed", "instance.lock/inside", {"file", Kind::bytes, "x"}, false},
        {"FIFO as data.json", "data.json", {"fifo", Kind::fifo, {}}, false},
        {"FIFO as data.json in a read-only folder", "data.json", {"fifo", Kind::fifo, {}}, true},
        {"data.json a link to /dev/zero", "data.json", {"link", Kind::deviceLink, {}}, false},
        {"FIFO as analytics.json", "analytics.json", {"fifo", Kind::fifo, {}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDataHome home;
        const QString path = home.folder() + u'/' + QString::fromLatin1(c.entry);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(c.file.make(path));
        if (c.readOnlyFolder) {
            ASSERT_TRUE(QFile::setPermissions(home.folder(), QFile::ReadOwner | QFile::ExeOwner));
        }

        QProcessEnvironment env = x.environment();
        env.insert("XDG_DATA_HOME", home.dataHome());
        env.insert("HOME", home.root());
        auto program = XSession::launch(QStringLiteral(TUMBOLT_BINARY), {}, env);
        struct Guard {
            QProcess &process;
            ~Guard() { XSession::stop(process); }
        } guard{*program};
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowOfSize(x, QSize(22, 22)).has_value(); }, 15000))
            << program->readAll().toStdString();
        ::kill(pid_t(program->processId()), SIGTERM);
        ASSERT_TRUE(program->waitForFinished(10000));
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);
        // The odd entry is where it was or set aside, never read or replaced.
        if (c.keptAsIs) {
            EXPECT_FALSE(c.file
                             .findIn(QFileInfo(path).absolutePath(),
                                     {QFileInfo(path).fileName(), QStringLiteral("*-unreadable-*")})
                             .isEmpty());
        }
        QFile::setPermissions(home.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// Whether a process catches SIGTERM now, from /proc/<pid>/status.
bool catchesTerm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (SIGTERM - 1));
    }
    return false;
}

TEST_F(EndToEnd, ASignalWhileAHeavyDocumentLoadsEndsInAnOrderlyQuit)
{
    QString missing;
    ASSERT_TRUE(XSession::toolsAvailable(&missing)) << "install with scripts/setup: " << missing.toStdString();
    XSession x;
    ASSERT_TRUE(x.isReady()) << x.error().toStdString();
    TemporaryDataHome home;
    // 1,000 drawn wishes of 300 points: the start takes a while.
    SaveData heavy;
    heavy.hasOnboarded = true;
    for (int i = 0; i < 1000; ++i) {
        QList<DrawingStroke> strokes(3);
        for (int p = 0; p < 300; ++p)
            strokes[p % 3].points.append({12.5 + p * 0.731, 40.25 + (p % 13) * 2.0});
        heavy.wishes.append(
            Wish{QUuid::createUuid(), Wish::drawingText, Timestamp{786297600.0 + i}, strokes, 0.5, std::nullopt});
    }
    const QByteArray document = heavy.encoded();
    TemporaryDataHome::write(home.dataFile(), document);

    QProcessEnvironment env = x.environment();
    env.insert("XDG_DATA_HOME", home.dataHome());
    env.insert("HOME", home.root());
    auto program = XSession::launch(QStringLiteral(TUMBOLT_BINARY), {}, env);
    struct Guard {
        QProcess &process;
        ~Guard() { XSession::stop(process); }
    } guard{*program};
    ASSERT_TRUE(program->waitForStarted());
    const qint64 pid = program->processId();
    // The handler is in place before the document is read, so the signal
    // lands while the program is still starting: no tray icon yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catchesTerm(pid) || program->state() == QProcess::NotRunning; }, 10000));
    const bool iconShown = windowOfSize(x, QSize(22, 22)).has_value();
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(program->waitForFinished(10000));
    EXPECT_FALSE(iconShown);
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << program->readAll().toStdString();
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(TemporaryDataHome::read(home.dataFile()), document);
}

} // namespace
