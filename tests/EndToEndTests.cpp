// The real program on a real X server with a real tray host: first run
// through onboarding, a wish, the idle rock letting a click through, quitting
// from the tray menu. Driven from outside with xdotool, as a person would.

#include "BackgroundHttpServer.h"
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

#include <cmath>
#include <functional>
#include <numbers>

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return (icon = windowOfSize(x, QSize(22, 22))).has_value(); }, 10000))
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
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return TemporaryDataHome::read(home.dataFile()).contains("\"text\":\"hello rock\"");
    }, 5000)) << TemporaryDataHome::read(home.dataFile()).left(300).toStdString();
    const QJsonObject saved = document(home);
    EXPECT_TRUE(saved.value("hasOnboarded").toBool());
    EXPECT_FALSE(saved.value("usesCustomRock").toBool());
    EXPECT_TRUE(saved.contains("customRockShape"));

    // The idle rock: a window of its own that lets a click through to the
    // window beneath it (xev prints the clicks it gets).
    auto xev = XSession::launch(QStringLiteral("xev"), {"-geometry", "700x500+40+250", "-event", "button"}, x.environment());
    struct XevGuard {
        QProcess &process;
        ~XevGuard() { XSession::stop(process); }
    } xevGuard{*xev};
    const QRect xevArea(40, 250, 700, 500);
    // xev's window carries no class, only its title.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !x.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Event Tester$"})
                    .trimmed()
                    .isEmpty();
    }, 5000)) << "xev did not map its window";
    x.moveMouse(QPoint(300, 450));
    // The rock comes to rest beside the cursor, over xev's window: the same
    // place for a third of a second.
    std::optional<QRect> rock;
    QElapsedTimer still;
    still.start();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::optional<QRect> now = idleRock(x);
        if (now != rock) {
            rock = now;
            still.restart();
        }
        return rock && xevArea.contains(rock->center()) && still.elapsed() >= 300;
    }, 8000)) << (rock ? QStringLiteral("%1,%2").arg(rock->x()).arg(rock->y()).toStdString() : "no idle rock");
    xev->readAll();
    x.click(rock->center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return xev->bytesAvailable() > 0 && xev->peek(4096).contains("ButtonPress"); }, 3000))
        << "the click did not reach the window under the rock";

    // Quit from the tray menu.
    x.click(icon->center(), 3);
    std::optional<QRect> menu;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (qulonglong window : x.windowsOfClass(QStringLiteral("^tumbolt$"))) {
            const QRect g = x.geometry(window);
            if (g.height() < 60 && g.width() > 40 && g.width() < 300 && x.isViewable(window)
                && g.top() > icon->bottom()) {
                menu = g;
                return true;
            }
        }
        return false;
    }, 5000));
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

} // namespace
