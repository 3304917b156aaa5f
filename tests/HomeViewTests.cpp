/*
 * Drives HomeView and RootView in the test process with a real AppState and Analytics, and checks
 * behaviour through the records in the analytics queue, the widgets' state and their painted
 * pixels. Before each test the fixture starts analytics, attaches it to the state and marks
 * onboarding done. Update-check tests point TUMBOLT_UPDATE_URL at a BackgroundHttpServer before a
 * view is shown, and TearDown clears that variable again. OpenedUrls stands in for the desktop's
 * browser, so a test can see which addresses a click opened. Many cases share one Analytics across
 * several views, which is why they read the last or newest records rather than the first.
 */
#include "Views/Home/HomeView.h"
#include "Views/RootView.h"

#include "Analytics.h"
#include "AppState.h"
#include "BackgroundHttpServer.h"
#include "QtTestApplication.h"
#include "Render/Animation.h"
#include "Render/Theme.h"
#include "TemporaryDataHome.h"
#include "Views/Controls/TextButton.h"
#include "Views/Home/SegmentButton.h"
#include "Views/Onboarding/OnboardingView.h"
#include "Views/Talk/TalkView.h"
#include "Views/Tower/TowerView.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// Takes the addresses the view hands to the desktop, instead of a browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Registers this object as the handler for http and https, so QDesktopServices hands those
    // addresses to the slot named "open". The name is passed as a string, so the slot must keep
    // that name.
    OpenedUrls()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregisters both schemes, so that no later open reaches an object that has been destroyed.
    ~OpenedUrls() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // The addresses received, in the order they were opened; tests clear it before the click they
    // check.
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

class HomeViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // Most tests start past onboarding; the RootView test turns it back off itself.
    void SetUp() override
    {
        analytics.start();
        state.setAnalytics(&analytics);
        state.setHasOnboarded(true);
    }

    // A test that sets the variable points at a server that no longer exists once it ends, so the
    // variable is cleared after every test.
    void TearDown() override { qunsetenv("TUMBOLT_UPDATE_URL"); }

    // The "Screen Viewed" records so far: screen, from_screen, entry.
    QList<QStringList> screenViews() const
    {
        QList<QStringList> views;
        for (const QJsonObject &record : analytics.queue()) {
            if (record.value("event") != QStringLiteral("Screen Viewed"))
                continue;
            const QJsonObject p = record.value("properties").toObject();
            // A missing from_screen reads as "-", so the first view of a session looks like
            // {"talk", "-", "auto"}.
            views.append(
                {p.value("screen").toString(), p.value("from_screen").toString("-"), p.value("entry").toString()});
        }
        return views;
    }

    // The properties of each record of `event`, oldest first.
    QList<QJsonObject> recorded(const QString &event) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &record : analytics.queue()) {
            if (record.value("event") == event)
                out.append(record.value("properties").toObject());
        }
        return out;
    }

    // Opens settings and waits for the update check that starts with it.
    void visitSettings(HomeView &home)
    {
        // Closing first makes the opening a real change even when settings are already shown, so
        // each visit counts as a new one. The wait then gives the check up to 8000 ms to finish.
        home.setShowingSettings(false);
        home.setShowingSettings(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !home.updateCheck().isChecking(); }, 8000));
    }

    int count(const QString &event) const
    {
        int n = 0;
        // The comparison is a bool, so it adds 0 or 1 to the count.
        for (const QJsonObject &record : analytics.queue())
            n += record.value("event") == event;
        return n;
    }

    std::unique_ptr<HomeView> show(const ScreenPresets &presets = {})
    {
        auto home = std::make_unique<HomeView>(state, analytics, presets);
        // The size 320 × 470 is the one the footer rectangle in the save-notice test is worked out
        // from.
        home->resize(320, 470);
        home->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(home.get()));
        return home;
    }

    TemporaryDataHome data;
    Analytics analytics{
        Analytics::Environment{"0123456789abcdef0123456789abcdef", refusingUrl(), "1.0.0", "6.1.0", "Test"}};
    AppState state;
};

// Each action moves to a new screen, and each record's from_screen is the screen before it: the
// tab click gives tower, Ctrl+3 gives customize, the settings button gives settings (entry
// "footer"), and back returns to customize.
TEST_F(HomeViewTest, ScreenViewsByEntry)
{
    auto home = show();
    QTest::mouseClick(home->segmentButton(HomeView::Screen::tower), Qt::LeftButton);
    QTest::keyClick(home.get(), Qt::Key_3, Qt::ControlModifier);
    QTest::mouseClick(home->settingsButton(), Qt::LeftButton);
    QTest::mouseClick(home->backButton(), Qt::LeftButton);
    const QList<QStringList> expected{
        {"talk", "-", "auto"},
        {"tower", "talk", "tab"},
        {"customize", "tower", "shortcut"},
        {"settings", "customize", "footer"},
        {"customize", "settings", "back"},
    };
    EXPECT_EQ(screenViews(), expected);
    EXPECT_EQ(analytics.currentScreen(), QStringLiteral("customize"));
}

// With the redraw preset, customize is recorded first and redraw second, both with entry "auto",
// and the tabs and the settings button are hidden.
TEST_F(HomeViewTest, RedrawEntryHidesTheChrome)
{
    ScreenPresets redraw;
    redraw.home = ScreenPresets::Home::redraw;
    auto home = show(redraw);
    EXPECT_TRUE(home->isRedrawingRock());
    EXPECT_FALSE(home->segmentButton(HomeView::Screen::talk)->isVisible());
    EXPECT_FALSE(home->settingsButton()->isVisible());
    const QList<QStringList> expected{{"customize", "-", "auto"}, {"redraw", "customize", "auto"}};
    EXPECT_EQ(screenViews(), expected);
}

// The tall panel holds only while the tower is showing with settings closed: opening settings or
// switching to talk turns it off, and closing settings turns it back on.
TEST_F(HomeViewTest, TallTowerMakesTheTallPanelSettingsUndoesIt)
{
    state.setTowerTall(true);
    ScreenPresets tower;
    tower.home = ScreenPresets::Home::tower;
    auto home = show(tower);
    EXPECT_TRUE(state.isPanelTall());
    home->setShowingSettings(true);
    EXPECT_FALSE(state.isPanelTall());
    home->setShowingSettings(false);
    EXPECT_TRUE(state.isPanelTall());
    home->setScreen(HomeView::Screen::talk, QStringLiteral("tab"));
    EXPECT_FALSE(state.isPanelTall());
}

TEST_F(HomeViewTest, SubmittingAWishShowsItOnTheTower)
{
    auto home = show();
    ASSERT_TRUE(home->talkView());
    home->talkView()->setText(QStringLiteral("돌아 들어줘"));
    home->talkView()->submit(QStringLiteral("돌아 들어줘"), QStringLiteral("button"));
    ASSERT_EQ(state.wishes().size(), 1);
    const std::optional<Wish> wish = state.wishes().first();
    // The switch to the tower may happen after submit returns, so the test waits for the view to
    // show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->towerView() && home->towerView()->isVisible(); }));
    EXPECT_EQ(home->screen(), HomeView::Screen::tower);
    EXPECT_EQ(home->lastAddedID(), wish->id);
    ASSERT_TRUE(home->towerView());
    EXPECT_EQ(screenViews().last(), (QStringList{"tower", "talk", "auto"}));
}

TEST_F(HomeViewTest, WishesThatAreNotSavedAreNamedInTheFooterUntilSavingWorks)
{
    auto home = show();
    // Finishing the pending save first means the file exists, so its permissions can be changed,
    // and the footer grabbed as the baseline has no notice in it.
    ASSERT_TRUE(state.finishSaving());
    const QRect footer(0, 470 - HomeView::footerHeight, 320, HomeView::footerHeight);
    const QImage before = home->grab(footer).toImage();
    EXPECT_EQ(home->saveNoticeText(), QString());

    // Read permission only, so the next save of the data file fails.
    ASSERT_TRUE(QFile::setPermissions(state.fileURL(), QFile::ReadOwner));
    ASSERT_TRUE(state.addWish(QStringLiteral("저장이 안 되는 소원")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.saveFailure().has_value(); }, 60000));
    EXPECT_EQ(home->saveNoticeText(), QStringLiteral("소원이 저장되지 않고 있어요 · ~/data/Tumbolt/data.json"));
    // The notice may fade in, so the footer is polled until its pixels differ from the baseline.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->grab(footer).toImage() != before; }, 5000));

    ASSERT_TRUE(QFile::setPermissions(state.fileURL(), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(state.addWish(QStringLiteral("다시 저장되는 소원")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.saveFailure().has_value(); }, 60000));
    EXPECT_EQ(home->saveNoticeText(), QString());
    // Once saving works again the footer must return to pixels identical to the baseline, not
    // merely close to it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->grab(footer).toImage() == before; }, 5000));
}

TEST_F(HomeViewTest, VersionLabel)
{
    // With no version known the label is the bare name; with a version, the name and version are
    // joined by a space.
    EXPECT_EQ(HomeView::versionLabel(std::nullopt), QStringLiteral("토몽"));
    EXPECT_EQ(HomeView::versionLabel(QStringLiteral("1.0.0")), QStringLiteral("토몽 1.0.0"));
}

TEST_F(HomeViewTest, UpdateCheckIsRecordedOncePerSuccess)
{
    BackgroundHttpServer server;
    server.respond("/version.json", 200, R"({"version":"9.0.0"})");
    qputenv("TUMBOLT_UPDATE_URL", server.baseUrl().toUtf8());
    auto home = show();
    home->setShowingSettings(true);
    // The first opening of settings triggers one request, and its result is the newest record in
    // the queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Update Check Completed") == 1; }, 5000));
    const QJsonObject completed = analytics.queue().last().value("properties").toObject();
    EXPECT_EQ(completed.value("result"), QStringLiteral("update_available"));
    EXPECT_EQ(completed.value("latest_version"), QStringLiteral("9.0.0"));
    EXPECT_EQ(home->homeLinkText(), QStringLiteral("새 버전 9.0.0이 나왔어요 →"));

    // The second visit finds the answer known: no request, nothing recorded.
    home->setShowingSettings(false);
    home->setShowingSettings(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !home->updateCheck().isChecking(); }));
    // Lets any record posted after the check finished arrive before the count is taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("Update Check Completed"), 1);
    EXPECT_EQ(server.requests("/version.json").size(), 1);
}

TEST_F(HomeViewTest, EachUpdateCheckResultIsRecorded)
{
    BackgroundHttpServer server;
    qputenv("TUMBOLT_UPDATE_URL", server.baseUrl().toUtf8());
    // The running version is dereferenced, so these cases require it to be known.
    const QString running = *UpdateCheck::current();
    const struct {
        const char *name;
        int status;
        QByteArray body;
        QJsonObject expected;
        QString link;
    } cases[] = {
        {"newer",
         200,
         R"({"version":"9.0.0"})",
         {{"result", "update_available"}, {"latest_version", "9.0.0"}},
         QStringLiteral("새 버전 9.0.0이 나왔어요 →")},
        {"the running version",
         200,
         QByteArray(R"({"version":")") + running.toUtf8() + R"("})",
         {{"result", "up_to_date"}},
         HomeView::versionLabel(running)},
        {"older", 200, R"({"version":"0.1"})", {{"result", "up_to_date"}}, HomeView::versionLabel(running)},
        {"not found", 404, {}, {{"result", "unreachable"}}, HomeView::versionLabel(running)},
        {"not a version",
         200,
         R"({"version":"9.0.0 is out, click here"})",
         {{"result", "unreachable"}},
         HomeView::versionLabel(running)},
    };
    // Each case gets a fresh view, but the analytics and its queue are shared, so only the newest
    // completion record is checked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.respond("/version.json", c.status, c.body);
        auto home = show();
        visitSettings(*home);
        ASSERT_FALSE(recorded("Update Check Completed").isEmpty());
        QJsonObject properties = recorded("Update Check Completed").last();
        // Drops every property other than result and latest_version, so only those two are
        // compared; keys() returns a copy, so removing entries while looping over it is fine.
        for (const QString &key : properties.keys()) {
            if (key != "result" && key != "latest_version")
                properties.remove(key);
        }
        EXPECT_EQ(properties, c.expected);
        EXPECT_EQ(home->homeLinkText(), c.link);
    }
}

// Every visit to settings asks again and reports "unreachable" until one
// answer comes; from then on nothing is asked or recorded.
TEST_F(HomeViewTest, UnreachableFeedIsReportedEachVisitUntilItWorks)
{
    // The expected results build up over the visits: four unreachable, then update_available once
    // the feed answers. After that nothing more is recorded, even when the feed returns 503 again.
    BackgroundHttpServer server;
    auto home = show();
    const struct {
        const char *feed;
        const char *recorded; // nullptr: nothing recorded
    } visits[] = {
        {"refused", "unreachable"},      {"503", "unreachable"}, {"dropped", "unreachable"}, {"503", "unreachable"},
        {"answers", "update_available"}, {"answers", nullptr},   {"503", nullptr},
    };
    QStringList expected;
    for (const auto &visit : visits) {
        SCOPED_TRACE(visit.feed);
        const QByteArray feed(visit.feed);
        const bool refused = feed == "refused";
        // On a refused visit the update URL is refusingUrl(), so the local server sees no request
        // even though unreachable is recorded.
        qputenv("TUMBOLT_UPDATE_URL", (refused ? refusingUrl().toString() : server.baseUrl()).toUtf8());
        if (feed == "503") {
            server.respond("/version.json", 503);
        } else if (feed == "dropped") {
            server.drop("/version.json");
        } else if (feed == "answers") {
            server.respond("/version.json", 200, R"({"version":"9.0.0"})");
        }
        if (visit.recorded)
            expected.append(QString::fromLatin1(visit.recorded));
        // The request count before the visit, so each visit's new requests can be told apart.
        const qsizetype requestsBefore = server.requests().size();

        visitSettings(*home);
        QStringList results;
        for (const QJsonObject &p : recorded("Update Check Completed"))
            results.append(p.value("result").toString());
        EXPECT_EQ(results, expected);
        // Asked on every visit until one answer came, and never after.
        EXPECT_EQ(server.requests().size() > requestsBefore, visit.recorded && !refused);
        // While the newest result is unreachable, the home link falls back to the version label.
        if (expected.last() == "unreachable") {
            EXPECT_EQ(home->homeLinkText(), HomeView::versionLabel(UpdateCheck::current()));
        }
    }
    EXPECT_EQ(home->homeLinkText(), QStringLiteral("새 버전 9.0.0이 나왔어요 →"));
}

// The website can be opened from the website button or the home link, with or without a newer
// version in the feed. The "from" and has_update properties must match the route and the feed.
TEST_F(HomeViewTest, WebsiteOpenedFromTheFooter)
{
    BackgroundHttpServer server;
    qputenv("TUMBOLT_UPDATE_URL", server.baseUrl().toUtf8());
    OpenedUrls opened;
    const struct {
        const char *name;
        const char *feedVersion;
        bool viaHomeLink; // else the "웹사이트 이동" button
        const char *from;
        bool hasUpdate;
    } cases[] = {
        {"website button", "0.1", false, "settings_button", false},
        {"version label", "0.1", true, "version_label", false},
        {"update banner", "9.0.0", true, "update_banner", true},
        {"website button with an update out", "9.0.0", false, "settings_button", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.respond("/version.json", 200, QByteArray(R"({"version":")") + c.feedVersion + R"("})");
        auto home = show();
        visitSettings(*home);
        // Waits for the flush started by the visit to end, so a flush in progress after the click
        // shows that the click started it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !analytics.isFlushing(); }, 8000));
        opened.urls.clear();
        const int before = count("Website Opened");

        QAbstractButton *button = c.viaHomeLink ? home->homeLink() : home->websiteButton();
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);

        // Every route opens the same address, UpdateCheck::home(), and opens it just once.
        EXPECT_EQ(opened.urls, QList<QUrl>{UpdateCheck::home()});
        ASSERT_EQ(count("Website Opened"), before + 1);
        const QJsonObject properties = recorded("Website Opened").last();
        EXPECT_EQ(properties.value("from"), QString::fromLatin1(c.from));
        EXPECT_EQ(properties.value("has_update"), c.hasUpdate);
        // Sent at once, not at the next timer.
        EXPECT_TRUE(analytics.isFlushing());
    }
}

TEST_F(HomeViewTest, RootSwapsOnboardingForHomeWhenOnboarded)
{
    state.setHasOnboarded(false);
    RootView root(state, analytics);
    root.resize(320, 470);
    root.show();
    EXPECT_TRUE(root.onboardingView());
    EXPECT_FALSE(root.homeView());
    state.setHasOnboarded(true);
    // The swap may not happen at once, so the test waits until the home view exists and is
    // visible.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root.homeView() && root.homeView()->isVisible(); }));
    EXPECT_FALSE(root.onboardingView());
    ASSERT_TRUE(root.homeView());
    EXPECT_TRUE(root.homeView()->isVisible());
}

} // namespace

TEST_F(HomeViewTest, TheNewRockIsDroppedEvenAfterLeavingTheComposerAtOnce)
{
    auto home = show();
    home->talkView()->setText(QStringLiteral("금방 갈게"));
    home->talkView()->submit(QStringLiteral("금방 갈게"), QStringLiteral("return_key"));
    ASSERT_EQ(state.wishes().size(), 1);
    // Within the 0.3 s: the composer is deleted with its screen.
    home->setScreen(HomeView::Screen::customize, QStringLiteral("tab"));
    // Runs the pending deletions now, so the composer really is gone before the test waits for the
    // drop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The tower still appears and highlights the new wish, although its composer was deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->towerView() != nullptr; }));
    EXPECT_EQ(home->screen(), HomeView::Screen::tower);
    EXPECT_EQ(home->lastAddedID(), state.wishes().first().id);
}

// Two wishes submitted back to back: both the highlight and the pending drop point at the second.
TEST_F(HomeViewTest, TwoQuickSubmissionsHighlightTheLastNewRock)
{
    auto home = show();
    for (const QString &text : {QStringLiteral("하나"), QStringLiteral("둘")}) {
        home->talkView()->setText(text);
        home->talkView()->submit(text, QStringLiteral("return_key"));
    }
    ASSERT_EQ(state.wishes().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return home->towerView() != nullptr; }));
    EXPECT_EQ(home->lastAddedID(), state.wishes().last().id);
    EXPECT_EQ(home->pendingDropID(), state.wishes().last().id);
}

// From settings, Ctrl+2 lands on tower and Ctrl+1 on talk. Each shortcut closes settings and adds
// exactly one record, naming settings as the screen it came from.
TEST_F(HomeViewTest, AShortcutFromSettingsRecordsOnlyTheScreenItLandsOn)
{
    struct Case {
        Qt::Key key;
        QStringList landed;
    };
    for (const Case &c :
         {Case{Qt::Key_2, {"tower", "settings", "shortcut"}}, Case{Qt::Key_1, {"talk", "settings", "shortcut"}}}) {
        auto home = show();
        home->setShowingSettings(true);
        const qsizetype before = screenViews().size();
        QTest::keyClick(home.get(), c.key, Qt::ControlModifier);
        EXPECT_FALSE(home->isShowingSettings());
        EXPECT_EQ(screenViews().mid(before), (QList<QStringList>{c.landed}));
        EXPECT_EQ(analytics.currentScreen(), c.landed.first());
    }
}

// With frame timers off, step() advances time by hand. After 0.05 s the new tab stands at
// ease(0.05) and the old one at its mirror, and 0.25 s in total passes the 0.2 s length, so the
// value lands on 1. The update link works the same way: its target becomes 1 once an update is
// found, its value stays 0 until stepped, and its colour moves from inkSoft to ink by the eased
// value.
TEST_F(HomeViewTest, TabsAndTheUpdateLinkChangeWithAnEaseInOut)
{
    BackgroundHttpServer server;
    server.respond("/version.json", 200, R"({"version":"9.0.0"})");
    qputenv("TUMBOLT_UPDATE_URL", server.baseUrl().toUtf8());
    auto home = show();
    const Animation ease = Animation::easeInOut(0.2);

    auto *tower = static_cast<SegmentButton *>(home->segmentButton(HomeView::Screen::tower));
    auto *talk = static_cast<SegmentButton *>(home->segmentButton(HomeView::Screen::talk));
    for (SegmentButton *tab : {tower, talk})
        tab->selection()->setFrameTimerEnabled(false);
    EXPECT_EQ(talk->selection()->value(), 1);
    QTest::mouseClick(tower, Qt::LeftButton);
    tower->selection()->step(0.05);
    talk->selection()->step(0.05);
    EXPECT_NEAR(tower->selection()->value(), ease.value(0.05), 1e-6);
    EXPECT_NEAR(talk->selection()->value(), 1 - ease.value(0.05), 1e-6);
    tower->selection()->step(0.2);
    EXPECT_EQ(tower->selection()->value(), 1);

    AnimatedValue *link = home->updateLinkLook();
    link->setFrameTimerEnabled(false);
    home->setShowingSettings(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count("Update Check Completed") == 1; }, 5000));
    EXPECT_EQ(link->target(), 1);
    EXPECT_EQ(link->value(), 0);
    link->step(0.1);
    EXPECT_NEAR(link->value(), ease.value(0.1), 1e-6);
    auto *homeLink = static_cast<TextButton *>(home->homeLink());
    EXPECT_EQ(homeLink->color(), Theme::mix(Theme::inkSoft(), Theme::ink(), ease.value(0.1)));
    link->step(0.2);
    EXPECT_EQ(homeLink->color(), Theme::ink());
}

// What the panel shows once settings open is what the settings paint: none
// of the screen they were opened from stays behind them.
TEST_F(HomeViewTest, SettingsCoverTheScreenTheyWereOpenedFrom)
{
    for (HomeView::Screen from : {HomeView::Screen::talk, HomeView::Screen::tower}) {
        auto home = show();
        home->setScreen(from, QStringLiteral("tab"));
        // Deletions and events are run so that the previous screen's widgets are gone before
        // settings open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QTest::mouseClick(home->settingsButton(), Qt::LeftButton);
        ASSERT_TRUE(home->isShowingSettings());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Both images are converted to RGB32, so they compare by colour alone, not by format or
        // alpha.
        const QImage painted = home->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown =
            QGuiApplication::primaryScreen()->grabWindow(home->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // The window grab and the widget grab must match pixel for pixel, so nothing from the
        // earlier screen shows through.
        ASSERT_EQ(shown.size(), painted.size());
        EXPECT_EQ(shown, painted) << "from screen " << int(from);
    }
}

#include "HomeViewTests.moc"
