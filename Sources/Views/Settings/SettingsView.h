#pragma once

// The settings screen: five rows in a scroll view — the idle rock
// on or off, its size (a slider from 0.5 to 1.5 in steps of 0.25), whether
// it appears in screen captures, the usage-statistics opt-in, and starting
// at login. Every control writes straight into AppState (which saves),
// Analytics or the autostart entry (LoginItem); the screen keeps no state
// of its own. The size and capture rows are disabled
// and drawn at opacity 0.4 while the idle rock is off (ease-in-out 0.2 s).
//
// The capture switch shows `captureVisibility`: on only while the idle rock
// is on and AppState::isVisibleInScreenCapture() is true, so it reads off
// while the idle rock is off whatever is stored, and the stored value
// survives turning the idle rock off and on. On X11 and Wayland no window
// can be hidden from screen capture; the setting is kept all the same and
// the tray applies it where the platform allows.
//
// Hosting (the home screen draws the header "설정" with its back
// button and the footer):
// - Construct with the shared AppState and Analytics; both must outlive the
//   view. The content area is 320 × 378 (sizeHint()).
// - "Setting Changed" is recorded for every actual change of the idle-rock
//   switch, the size and the capture visibility while the screen is shown,
//   whoever made it, and for the login switch ("launch_at_login") when its
//   entry was written or removed; the analytics switch records nothing here.
// - The login switch shows whether the autostart entry exists, read again
//   each time the screen opens.
// - Going away sends the profile summary once (AppState::syncAnalyticsProfile).
//   It happens on leave(), which the home screen calls when it closes
//   settings; an explicit hide() of this view and deleting it call leave()
//   too, so any of the three is enough and together they send one update.
//   Hiding the whole panel window is not going away. Showing the view again
//   after it went away starts a new visit.

#include <QAbstractButton>
#include <QJsonValue>
#include <QWidget>

class AnimatedValue;
class Analytics;
class AppState;
class QLabel;
class QScrollArea;
class QSlider;
class SettingsSwitch;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr double minimumScale = 0.5;
    static constexpr double maximumScale = 1.5;
    static constexpr double scaleStep = 0.25;
    static constexpr double dimmedOpacity = 0.4;

    // `loginItemFile`: the autostart entry the login row reflects and
    // writes; empty leaves that row off.
    SettingsView(AppState &state, Analytics &analytics, const QString &loginItemFile = {}, QWidget *parent = nullptr);
    ~SettingsView() override;

    // The derived capture binding: reads idle rock on and visible in
    // captures; writing sets AppState::isVisibleInScreenCapture.
    bool captureVisibility() const;
    void setCaptureVisibility(bool visible);

    // The screen goes away: sends the profile summary, once per visit.
    void leave();
    bool isOnScreen() const { return m_isOnScreen; }

    // The size slider's position (0 … 4) for a scale, and back.
    static int sliderPosition(double scale);
    static double scaleAt(int position);

    // Parts, for tests.
    SettingsSwitch *idleRockSwitch() const { return m_idleRockSwitch; }
    QSlider *scaleSlider() const { return m_scaleSlider; }
    SettingsSwitch *captureSwitch() const { return m_captureSwitch; }
    SettingsSwitch *analyticsSwitch() const { return m_analyticsSwitch; }
    SettingsSwitch *loginSwitch() const { return m_loginSwitch; }
    QWidget *sizeRow() const { return m_sizeRow; }
    QWidget *captureRow() const { return m_captureRow; }
    // The size and capture rows' opacity now (1, or 0.4 while the idle rock is off).
    double dependentRowOpacity() const;

    QSize sizeHint() const override { return {320, 378}; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *switchRow(const QString &title, const QString &subtitle, SettingsSwitch *toggle);
    void refresh(bool animated);
    void applyRowOpacity();
    void trackSetting(const QString &setting, const QJsonValue &previous, const QJsonValue &value);
    void idleRockEnabledChanged();
    void idleRockScaleChanged();
    void captureVisibleChanged();
    void setLaunchAtLogin(bool on);

    AppState &m_state;
    Analytics &m_analytics;
    const QString m_loginItemFile;
    bool m_isOnScreen = false;

    // The watched values as last seen, for "previous_value".
    bool m_lastIdleRockEnabled;
    double m_lastIdleRockScale;
    bool m_lastVisibleInScreenCapture;

    QScrollArea *m_scroll = nullptr;
    SettingsSwitch *m_idleRockSwitch = nullptr;
    QSlider *m_scaleSlider = nullptr;
    SettingsSwitch *m_captureSwitch = nullptr;
    SettingsSwitch *m_analyticsSwitch = nullptr;
    SettingsSwitch *m_loginSwitch = nullptr;
    QWidget *m_sizeRow = nullptr;
    QWidget *m_captureRow = nullptr;
    AnimatedValue *m_rowOpacity = nullptr;
};
