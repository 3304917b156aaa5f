/*
 * Drives SettingsView inside a shown 320 by 378 window, using a real AppState and an Analytics
 * recorder whose queues the tests read back. Switches, the scale slider and the login switch are
 * clicked or keyed as a user would, and the state is also changed directly to check that the view
 * follows. A visit ends on hide, on leave or on deletion, and each visit must queue exactly one
 * profile "$set"; changes made while the screen is away are not recorded as "Setting Changed".
 * Each test gets its own TemporaryDataHome, which also holds the autostart file.
 */
#include "Views/Settings/SettingsView.h"

#include "Views/Settings/SettingsSwitch.h"

#include "Analytics.h"
#include "AppState.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets a failing comparison of QJsonObject lists print compact JSON. It sits outside the anonymous
// namespace, in QJsonObject's own namespace, because argument-dependent lookup ignores names
// brought in by the unnamed namespace's using-directive.
void PrintTo(const QJsonObject &object, std::ostream *out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// The three properties of a "Setting Changed".
QJsonObject change(const QString &setting, const QJsonValue &previous, const QJsonValue &value)
{
    // The values keep their JSON type, so a recorded 1.0 compares equal to change(…, 1.0, …).
    return {{"setting", setting}, {"previous_value", previous}, {"value", value}};
}

// Reduces a recorded event's properties to the three change fields, dropping the common properties
// every event carries, so the result compares directly with change().
QJsonObject changeOf(const QJsonObject &properties)
{
    return change(properties.value("setting").toString(), properties.value("previous_value"),
                  properties.value("value"));
}

// Waits for an animation to come to rest (the frame timer runs in real
// time); fails the test rather than hanging.
template <class Condition>
bool settle(Condition condition, int limitMs = 3000)
{
    // Polls every 10 ms. qWait processes events in between, which lets the real-time frame timer
    // move the animation; after limitMs the function returns false so the caller's ASSERT_TRUE
    // fails.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace

class SettingsViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        // The view records through this recorder, so it is started and handed to the state before
        // the view is built.
        analytics = std::make_unique<Analytics>(Analytics::Environment{
            QStringLiteral("0123456789abcdef0123456789abcdef"), QUrl(QStringLiteral("http://127.0.0.1:9")),
            QStringLiteral("1.0.0"), QStringLiteral("6.1.0"), QStringLiteral("Test Board")});
        analytics->start();
        state = std::make_unique<AppState>();
        state->setAnalytics(analytics.get());
        window = std::make_unique<QWidget>();
        window->resize(320, 378);
        // The window is the Qt parent and owns the view. Tests that delete settings directly take
        // it out of the window, and the window then does not delete it again.
        settings = new SettingsView(*state, *analytics, loginFile(), window.get());
        settings->setGeometry(0, 0, 320, 378);
        window->show();
        // Waiting for exposure means the view's first showing has already happened before any test
        // body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::processEvents();
    }

    QList<QJsonObject> settingChanges() const
    {
        QList<QJsonObject> out;
        // Only "Setting Changed" records are kept, in queue order.
        for (const QJsonObject &record : analytics->queue()) {
            if (record.value("event").toString() == QLatin1String("Setting Changed"))
                out.append(changeOf(record.value("properties").toObject()));
        }
        return out;
    }

    qsizetype profileSets() const
    {
        qsizetype count = 0;
        // A record containing "$set" adds one to the count; other profile records add nothing.
        for (const QJsonObject &record : analytics->profileQueue())
            count += record.contains("$set");
        return count;
    }

    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }

    // The autostart file lives under the temporary home, which is also where the login switch
    // writes it.
    QString loginFile() const { return home.root() + QStringLiteral("/config/autostart/tumbolt.desktop"); }

    TemporaryDataHome home;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    SettingsView *settings = nullptr;
};

TEST_F(SettingsViewTest, TheSwitchesShowTheStoredSettings)
{
    EXPECT_TRUE(settings->idleRockSwitch()->isChecked());
    EXPECT_TRUE(settings->captureSwitch()->isChecked());
    EXPECT_TRUE(settings->analyticsSwitch()->isChecked());
    // Slider positions 0 to 4 stand for scales in quarter steps from 0.5, so position 2 is 1.0.
    EXPECT_EQ(settings->scaleSlider()->value(), 2); // 1.0
    EXPECT_EQ(settings->scaleSlider()->minimum(), 0);
    EXPECT_EQ(settings->scaleSlider()->maximum(), 4);
    EXPECT_TRUE(settings->sizeRow()->isEnabled());
    EXPECT_EQ(settings->dependentRowOpacity(), 1);
    EXPECT_EQ(settings->scaleSlider()->accessibleName(), QStringLiteral("돌 크기"));
    EXPECT_EQ(settings->captureSwitch()->accessibleName(), QStringLiteral("스크린 캡처에 나오기"));
}

TEST_F(SettingsViewTest, WithTheIdleRockOffTheDependentRowsAreDisabledAndCaptureShowsOff)
{
    state->setVisibleInScreenCapture(true);
    click(settings->idleRockSwitch());
    EXPECT_FALSE(state->isIdleRockEnabled());
    EXPECT_FALSE(settings->captureVisibility());
    EXPECT_FALSE(settings->captureSwitch()->isChecked());
    // The view shows capture as off while the idle rock is off, but the stored setting is left
    // untouched.
    EXPECT_TRUE(state->isVisibleInScreenCapture()); // the stored value stays
    EXPECT_FALSE(settings->sizeRow()->isEnabled());
    EXPECT_FALSE(settings->captureRow()->isEnabled());
    EXPECT_FALSE(settings->scaleSlider()->isEnabled());
    EXPECT_FALSE(settings->captureSwitch()->isEnabled());
    EXPECT_TRUE(settings->analyticsSwitch()->isEnabled());
    // The dimming is animated, so the test waits until the opacity reaches dimmedOpacity rather
    // than reading it at once.
    ASSERT_TRUE(settle([&] { return settings->dependentRowOpacity() == SettingsView::dimmedOpacity; }));

    // No input reaches the disabled rows.
    click(settings->captureSwitch());
    // Input sent to the disabled slider changes nothing, and neither does the click on the
    // disabled switch.
    QTest::keyClick(settings->scaleSlider(), Qt::Key_Right);
    EXPECT_TRUE(state->isVisibleInScreenCapture());
    EXPECT_EQ(state->idleRockScale(), 1.0);

    click(settings->idleRockSwitch());
    EXPECT_TRUE(settings->captureSwitch()->isChecked()); // as it was stored
    EXPECT_TRUE(settings->sizeRow()->isEnabled());
    ASSERT_TRUE(settle([&] { return settings->dependentRowOpacity() == 1; }));
    // Only the two toggles of idle_rock_enabled are recorded; the blocked input produced no
    // events.
    EXPECT_EQ(settingChanges(),
              (QList<QJsonObject>{change("idle_rock_enabled", true, false), change("idle_rock_enabled", false, true)}));
}

TEST_F(SettingsViewTest, TwoSliderStepsRecordTwoChanges)
{
    ASSERT_EQ(state->idleRockScale(), 1.0);
    settings->scaleSlider()->setFocus();
    QTest::keyClick(settings->scaleSlider(), Qt::Key_Right);
    EXPECT_EQ(state->idleRockScale(), 1.25);
    QTest::keyClick(settings->scaleSlider(), Qt::Key_Right);
    EXPECT_EQ(state->idleRockScale(), 1.5);
    // Position 4 is the slider's maximum, so a third step neither moves it nor records a change.
    QTest::keyClick(settings->scaleSlider(), Qt::Key_Right); // at the end: nothing
    EXPECT_EQ(state->idleRockScale(), 1.5);
    EXPECT_EQ(settingChanges(),
              (QList<QJsonObject>{change("idle_rock_scale", 1.0, 1.25), change("idle_rock_scale", 1.25, 1.5)}));
    // Saved in the data document.
    ASSERT_TRUE(state->finishSaving());
    EXPECT_EQ(AppState().idleRockScale(), 1.5);
}

TEST_F(SettingsViewTest, TheSliderSnapsToQuarterSteps)
{
    // sliderPosition rounds to the nearest quarter step and clamps to 0 to 4. For 1.1, (1.1 − 0.5)
    // / 0.25 = 2.4 gives 2; for 1.4, 3.6 gives 4; for 9, the result clamps to 4. scaleAt(1) is 0.5
    // + 0.25 = 0.75.
    EXPECT_EQ(SettingsView::sliderPosition(0.5), 0);
    EXPECT_EQ(SettingsView::sliderPosition(1.1), 2);
    EXPECT_EQ(SettingsView::sliderPosition(1.4), 4);
    EXPECT_EQ(SettingsView::sliderPosition(9), 4);
    EXPECT_EQ(SettingsView::scaleAt(1), 0.75);
    // Setting the slider programmatically writes the scale into the state, just as a keypress
    // does.
    settings->scaleSlider()->setValue(0);
    EXPECT_EQ(state->idleRockScale(), 0.5);
    // A change from elsewhere moves the slider.
    state->setIdleRockScale(1.25);
    EXPECT_EQ(settings->scaleSlider()->value(), 3);
}

TEST_F(SettingsViewTest, TurningTheCaptureSwitchOnRecordsTheChange)
{
    state->setVisibleInScreenCapture(false);
    // Counting before the click leaves out anything the setup assignment itself recorded.
    const qsizetype before = settingChanges().size();
    EXPECT_FALSE(settings->captureSwitch()->isChecked());
    click(settings->captureSwitch());
    EXPECT_TRUE(state->isVisibleInScreenCapture());
    EXPECT_TRUE(settings->captureSwitch()->isChecked());
    ASSERT_EQ(settingChanges().size(), before + 1);
    EXPECT_EQ(settingChanges().last(), change("screen_capture_visible", false, true));
}

TEST_F(SettingsViewTest, EqualAssignmentsAndTheAnalyticsSwitchRecordNoChange)
{
    // Assigning the values already stored records no change.
    state->setIdleRockScale(1.0);
    state->setIdleRockEnabled(true);
    state->setVisibleInScreenCapture(true);
    EXPECT_TRUE(settingChanges().isEmpty());

    // The analytics switch turns the pipeline off and on, but neither toggle counts as a "Setting
    // Changed".
    click(settings->analyticsSwitch());
    EXPECT_FALSE(analytics->isEnabled());
    EXPECT_FALSE(settings->analyticsSwitch()->isChecked());
    click(settings->analyticsSwitch());
    EXPECT_TRUE(analytics->isEnabled());
    EXPECT_TRUE(settings->analyticsSwitch()->isChecked());
    EXPECT_TRUE(settingChanges().isEmpty());
    // And the switch follows the pipeline when it changes elsewhere.
    analytics->setEnabled(false);
    EXPECT_FALSE(settings->analyticsSwitch()->isChecked());
}

TEST_F(SettingsViewTest, ClosingTheScreenSendsOneProfileUpdate)
{
    const qsizetype before = profileSets();
    settings->hide();
    EXPECT_EQ(profileSets(), before + 1);
    const QJsonObject profile = analytics->profileQueue().last().value("$set").toObject();
    // The "$set" carries the current settings, here the default scale of 1.0.
    EXPECT_EQ(profile.value("idle_rock_scale"), 1.0);
    // Going away twice, or deleting the view afterwards, sends no more.
    settings->leave();
    delete settings;
    EXPECT_EQ(profileSets(), before + 1);
}

TEST_F(SettingsViewTest, TheHostsLeaveAndTheHideTogetherSendOneUpdate)
{
    const qsizetype before = profileSets();
    // A call to leave followed by a hide is one going-away, so only one update is sent.
    settings->leave();
    settings->hide();
    EXPECT_EQ(profileSets(), before + 1);
    // A new visit, then the panel window closing: not going away.
    settings->show();
    window->hide();
    window->show();
    EXPECT_EQ(profileSets(), before + 1);
    delete settings;
    // Deleting the view ends the second visit, which began with show, so it adds the second
    // update.
    EXPECT_EQ(profileSets(), before + 2);
}

TEST_F(SettingsViewTest, ChangesWhileTheScreenIsAwayAreNotRecordedButRemembered)
{
    settings->hide();
    // While hidden, the change goes unrecorded, but 0.75 becomes the previous value of the next
    // recorded change.
    state->setIdleRockScale(0.75);
    EXPECT_TRUE(settingChanges().isEmpty());
    settings->show();
    // Slider position 1 is scale 0.75.
    EXPECT_EQ(settings->scaleSlider()->value(), 1);
    settings->scaleSlider()->setValue(2);
    EXPECT_EQ(settingChanges(), (QList<QJsonObject>{change("idle_rock_scale", 0.75, 1.0)}));
}

TEST_F(SettingsViewTest, StartingWithTheIdleRockOffShowsTheRowsDimmedAtOnce)
{
    state->setIdleRockEnabled(false);
    // Built without a parent or a login file path. The rows are dimmed at construction, with no
    // animation to wait for.
    SettingsView fresh(*state, *analytics);
    EXPECT_EQ(fresh.dependentRowOpacity(), SettingsView::dimmedOpacity);
    EXPECT_FALSE(fresh.captureSwitch()->isChecked());
    EXPECT_FALSE(fresh.sizeRow()->isEnabled());
}

TEST_F(SettingsViewTest, TheLoginSwitchWritesAndRemovesTheAutostartEntry)
{
    EXPECT_FALSE(settings->loginSwitch()->isChecked());
    EXPECT_EQ(settings->loginSwitch()->accessibleName(), QStringLiteral("로그인하면 켜기"));
    click(settings->loginSwitch());
    EXPECT_TRUE(settings->loginSwitch()->isChecked());
    const QByteArray entry = TemporaryDataHome::read(loginFile());
    // The entry must launch this very test binary, on a line of its own.
    EXPECT_TRUE(entry.contains("\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n"))
        << entry.constData();
    click(settings->loginSwitch());
    EXPECT_FALSE(settings->loginSwitch()->isChecked());
    EXPECT_FALSE(QFileInfo::exists(loginFile()));
    EXPECT_EQ(settingChanges(),
              (QList<QJsonObject>{change("launch_at_login", false, true), change("launch_at_login", true, false)}));
}

TEST_F(SettingsViewTest, TheLoginSwitchShowsTheEntryOnDiskEachTimeTheScreenOpens)
{
    // Written by someone else (another session, the user by hand).
    ASSERT_TRUE(QDir().mkpath(QFileInfo(loginFile()).absolutePath()));
    // The switch reads the disk only when the screen is shown, which is why it changes only after
    // the hide and show below.
    TemporaryDataHome::write(loginFile(), "[Desktop Entry]\nType=Application\nName=Tumbolt\nExec=tumbolt\n");
    EXPECT_FALSE(settings->loginSwitch()->isChecked()); // still the last visit's view
    settings->hide();
    settings->show();
    EXPECT_TRUE(settings->loginSwitch()->isChecked());
    // Removed behind its back, then switched off: nothing to record.
    QFile::remove(loginFile());
    // Switching off when the file is already gone records nothing.
    click(settings->loginSwitch());
    EXPECT_FALSE(settings->loginSwitch()->isChecked());
    EXPECT_TRUE(settingChanges().isEmpty());
}

TEST_F(SettingsViewTest, ALoginEntryThatCannotBeWrittenLeavesTheSwitchOffUnrecorded)
{
    // The autostart folder's place is taken by a file.
    ASSERT_TRUE(QDir().mkpath(home.root() + QStringLiteral("/config")));
    // With a file at the autostart folder's path, the folder cannot be made, so writing the entry
    // fails and the switch stays off.
    TemporaryDataHome::write(home.root() + QStringLiteral("/config/autostart"), "not a folder");
    click(settings->loginSwitch());
    EXPECT_FALSE(settings->loginSwitch()->isChecked());
    EXPECT_TRUE(settingChanges().isEmpty());

    // The previews' view has no entry at all: the row stays off.
    SettingsView preview(*state, *analytics);
    preview.show();
    click(preview.loginSwitch());
    EXPECT_FALSE(preview.loginSwitch()->isChecked());
    EXPECT_TRUE(settingChanges().isEmpty());
}
