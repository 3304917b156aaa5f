#pragma once

// The home screen: three screens (the composer, the tower, the customize
// screen) under a header of segment buttons and the wish counter, settings
// shown in place, Ctrl+1/2/3 shortcuts, and the screen-view accounting. The
// footer carries "설정" and, inside settings, the version label that turns
// into an update link.

#include "UpdateCheck.h"
#include "Views/ScreenPresets.h"

#include <QDateTime>
#include <QUuid>
#include <QWidget>

#include <optional>

class AnimatedValue;
class Analytics;
class AppState;
class CustomizeView;
class QAbstractButton;
class SettingsView;
class TalkView;
class TowerView;

class HomeView : public QWidget {
    Q_OBJECT
public:
    enum class Screen { talk, tower, customize };

    static constexpr int headerHeight = 56;
    static constexpr int footerHeight = 36;

    // `state` and `analytics` must outlive the view. The presets choose the
    // first screen and are handed on to every screen it makes.
    HomeView(AppState &state, Analytics &analytics, const ScreenPresets &presets = {}, QWidget *parent = nullptr);
    ~HomeView() override;

    static QString name(Screen screen);
    // The tab a preset shows: the customize tab for the redraw flow, the
    // composer under settings.
    static Screen initialScreen(ScreenPresets::Home home);
    // "토몽 " and the running version, or "토몽" without one.
    static QString versionLabel(const std::optional<QString> &version);

    Screen screen() const { return m_screen; }
    // A screen change as a tab, shortcut or other entry would make it.
    void setScreen(Screen screen, const QString &entry);
    bool isShowingSettings() const { return m_isShowingSettings; }
    void setShowingSettings(bool showing, const QString &entry = QStringLiteral("footer"));
    bool isRedrawingRock() const { return m_isRedrawingRock; }
    bool wantsTallPanel() const;

    std::optional<QUuid> lastAddedID() const { return m_lastAddedID; }
    std::optional<QUuid> pendingDropID() const { return m_pendingDropID; }
    UpdateCheck &updateCheck() { return m_updateCheck; }
    // The text the footer's home link shows now.
    QString homeLinkText() const;
    // The footer's line while wishes cannot be saved, with the document's
    // place (home shortened to "~"); empty while saving works.
    QString saveNoticeText() const;
    void openHome(const QString &from);

    // The screens, while shown (for tests and the previews).
    TalkView *talkView() const { return m_talk; }
    TowerView *towerView() const { return m_tower; }
    CustomizeView *customizeView() const { return m_customize; }
    SettingsView *settingsView() const { return m_settings; }
    QAbstractButton *segmentButton(Screen screen) const;
    QAbstractButton *settingsButton() const { return m_settingsButton; }
    QAbstractButton *backButton() const { return m_backButton; }
    QAbstractButton *homeLink() const { return m_homeLink; }
    QAbstractButton *websiteButton() const { return m_websiteButton; }
    // 0 → 1 as the home link turns into the update notice.
    AnimatedValue *updateLinkLook() const { return m_updateLinkLook; }

    QSize sizeHint() const override { return {320, 470}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void enterScreen(Screen screen, const QString &entry);
    void showContent();
    void layoutChildren();
    void updateChrome();
    void trackScreen(const QString &name, const std::optional<QString> &from);
    void applyTallPanel();
    void checkForUpdate();
    void wishSubmitted(const QUuid &id);
    void setRedrawingRock(bool redrawing);
    void leaveSettingsFor(Screen screen, const QString &entry);

    AppState &m_state;
    Analytics &m_analytics;
    const ScreenPresets m_presets;
    Screen m_screen;
    std::optional<QUuid> m_lastAddedID;
    std::optional<QDateTime> m_selectedTowerWeekStart;
    std::optional<QUuid> m_pendingDropID;
    bool m_isShowingSettings;
    bool m_isRedrawingRock;
    UpdateCheck m_updateCheck;
    QString m_screenEntry = QStringLiteral("auto");
    bool m_hasAppeared = false;
    int m_updateTask = 0;

    QWidget *m_content = nullptr;
    TalkView *m_talk = nullptr;
    TowerView *m_tower = nullptr;
    CustomizeView *m_customize = nullptr;
    SettingsView *m_settings = nullptr;
    QList<QAbstractButton *> m_segments;
    QAbstractButton *m_settingsButton = nullptr;
    QAbstractButton *m_backButton = nullptr;
    QAbstractButton *m_homeLink = nullptr;
    QAbstractButton *m_websiteButton = nullptr;
    AnimatedValue *m_updateLinkLook = nullptr;
};
