#include "App/AppDelegate.h"

#include "Analytics.h"
#include "App/IdleRockController.h"
#include "App/MemoryRelief.h"
#include "App/TrayIcon.h"
#include "Clock.h"
#include "PanelPlacement.h"
#include "PanelSize.h"
#include "Platform/DesktopGeometry.h"
#include "Platform/DisplayConnection.h"
#include "Render/RockAsset.h"
#include "Render/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Runs `apply` whenever `read` gives a different value after one of the
// signals; the current value counts as already applied.
template <class T, class... Signals>
void follow(AppState &state, QObject *context, std::function<T()> read, std::function<void(const T &)> apply,
            Signals... signals)
{
    auto last = std::make_shared<T>(read());
    auto deliver = [read, apply, last] {
        T value = read();
        if (value == *last)
            return;
        *last = value;
        apply(value);
    };
    (QObject::connect(&state, signals, context, deliver), ...);
}

// As `follow`, and runs `apply` with the current value at once.
template <class T, class... Signals>
void subscribe(AppState &state, QObject *context, std::function<T()> read, std::function<void(const T &)> apply,
               Signals... signals)
{
    apply(read());
    follow<T>(state, context, std::move(read), std::move(apply), signals...);
}

QIcon trayIcon(const RockAppearance &appearance)
{
    // One image at twice the density: trays scale it down for 1× screens, and
    // making it is the dearest step of starting up.
    return QIcon(QPixmap::fromImage(RockAsset::menuBarIcon(appearance, 2.0)));
}

} // namespace

AppDelegate::AppDelegate(Analytics &analytics, ContentFactory makeContent, QObject *parent)
    : QObject(parent)
    , m_analytics(analytics)
    , m_makeContent(std::move(makeContent))
{
    m_state.setAnalytics(&m_analytics);
}

AppDelegate::~AppDelegate()
{
    delete m_panel;
}

void AppDelegate::applicationDidFinishLaunching(bool idleRock)
{
    m_statusItem = std::make_unique<TrayIcon>(trayIcon(m_state.appearance()));
    connect(m_statusItem.get(), &TrayIcon::activationRequested, this, &AppDelegate::statusItemClicked);
    // Recorded when the menu shows, however it opened: an SNI host opens the
    // exported menu itself, without a click reaching us.
    connect(m_statusItem.get(), &TrayIcon::menuOpened, this,
            [this] { m_analytics.track(QStringLiteral("Status Menu Opened")); });
    connect(m_statusItem.get(), &TrayIcon::quitChosen, this, &AppDelegate::quitApp);
    m_statusItem->show();
    // The dock request goes out now: the tray host docks the icon while the
    // rest of the launch runs, not after it.
    DisplayConnection::flush();

    m_analytics.start();
    m_state.syncAnalyticsProfile();
    m_analytics.setCurrentScreen(m_state.hasOnboarded() ? QStringLiteral("talk") : QStringLiteral("onboarding"));

    // Losing focus closes the panel (once per opening).
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState != Qt::ApplicationActive)
            applicationDidResignActive();
    });

    if (idleRock)
        m_idleRock = std::make_unique<IdleRockController>(m_state);
    subscribe();
}

void AppDelegate::subscribe()
{
    using Appearance = RockAppearance;
    // The icon was made from the current look when it was created: making it
    // again is the dearest step of starting up.
    ::follow<Appearance>(
        m_state, this, [this] { return m_state.appearance(); },
        [this](const Appearance &look) { m_statusItem->setIcon(trayIcon(look)); }, &AppState::selectedCharacterChanged,
        &AppState::rockColorChanged, &AppState::usesCustomRockChanged, &AppState::customRockShapeChanged,
        &AppState::rockExpressionChanged);

    ::subscribe<bool>(
        m_state, this, [this] { return m_state.isPanelTall(); }, [this](const bool &tall) { applyHeight(tall); },
        &AppState::isPanelTallChanged);

    ::subscribe<bool>(
        m_state, this,
        [this] { return m_state.isIdleRockEnabled() && (m_state.hasOnboarded() || m_state.isChoosingRock()); },
        [this](const bool &show) {
            if (!m_idleRock)
                return;
            if (show)
                m_idleRock->showRock(QCursor::pos());
            else
                m_idleRock->hideRock();
        },
        &AppState::isIdleRockEnabledChanged, &AppState::hasOnboardedChanged, &AppState::isChoosingRockChanged);

    ::subscribe<bool>(
        m_state, this, [this] { return m_state.isVisibleInScreenCapture(); },
        [this](const bool &visible) {
            if (m_idleRock)
                m_idleRock->setVisibleInScreenCapture(visible);
        },
        &AppState::isVisibleInScreenCaptureChanged);
}

void AppDelegate::statusItemClicked(bool contextClick, QPoint cursor)
{
    m_lastClick = cursor;
    if (contextClick) {
        showStatusMenu(cursor);
        return;
    }
    togglePanel(cursor);
}

void AppDelegate::showStatusMenu(QPoint cursor)
{
    // "Status Menu Opened" follows from the menu showing (menuOpened).
    m_statusItem->popUpMenu(cursor);
}

QSystemTrayIcon *AppDelegate::statusItem() const
{
    return m_statusItem ? m_statusItem->systemTrayIcon() : nullptr;
}

QMenu *AppDelegate::statusMenu() const
{
    return m_statusItem ? m_statusItem->menu() : nullptr;
}

void AppDelegate::quitApp()
{
    Q_EMIT quitRequested();
}

void AppDelegate::applicationDidResignActive()
{
    if (!m_panel || !m_panel->isVisible())
        return;
    trackPanelClosed(QStringLiteral("click_outside"));
    m_panel->hide();
    m_panelHiddenOnDeactivation.start();
}

void AppDelegate::togglePanel(QPoint cursor)
{
    if (m_panel && m_panel->isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        trackPanelClosed(QStringLiteral("status_item"));
        m_panel->hide();
        return;
    }
    // Trays run by another process take the focus on a click, so the panel
    // has just been hidden by that very click on the icon: it meant "close".
    if (m_panelHiddenOnDeactivation.isValid() && !m_panelHiddenOnDeactivation.hasExpired(400)) {
        m_panelHiddenOnDeactivation.invalidate();
        return;
    }
    showPanel(cursor);
}

void AppDelegate::makePanel()
{
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setWindowTitle(QStringLiteral("툼볼톤"));
    panel->setObjectName(QStringLiteral("TumboltPanel"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_makeContent) {
        if (QWidget *content = m_makeContent(m_state, m_analytics))
            layout->addWidget(content);
    }
    new MemoryRelief(panel);
    const qreal zoom = PanelSize::zoom();
    panel->resize(int(PanelSize::width * zoom), int(PanelSize::height * zoom));
    m_panel = panel;
}

void AppDelegate::showPanel(QPoint cursor)
{
    m_lastClick = cursor;
    if (!m_panel)
        makePanel();
    applyHeight(m_state.isPanelTall());
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();

    m_panelOpenedAt = Clock::now();
    m_analytics.track(QStringLiteral("Panel Opened"),
                      {{QLatin1String("has_onboarded"), m_state.hasOnboarded()},
                       {QLatin1String("total_wish_count"), m_state.wishes().size()},
                       {QLatin1String("this_week_wish_count"), m_state.thisWeekWishCount()}});
}

void AppDelegate::raisePanel(QPoint cursor)
{
    if (m_panel && m_panel->isVisible()) {
        m_panel->raise();
        m_panel->activateWindow();
        return;
    }
    showPanel(cursor);
}

QRect AppDelegate::iconGeometry() const
{
    const QRect tray = m_statusItem ? m_statusItem->geometry() : QRect();
    if (!tray.isEmpty())
        return tray;
    // Trays that report no geometry (StatusNotifierItem hosts): the icon is
    // where the user clicked.
    return QRect(m_lastClick, QSize(0, 0));
}

std::optional<QRect> AppDelegate::panelFrame(bool tall) const
{
    const QRect icon = iconGeometry();
    QScreen *screen = QGuiApplication::screenAt(icon.isEmpty() ? icon.topLeft() : icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const qreal height = DesktopGeometry::referenceHeight();
    const DesktopRect frame = PanelPlacement::frame(
        DesktopGeometry::toDesktop(QRectF(icon), height),
        DesktopGeometry::toDesktop(QRectF(screen->availableGeometry()), height),
        DesktopGeometry::toDesktop(QRectF(screen->geometry()), height), tall, 0, PanelSize::zoom());
    return DesktopGeometry::toScreen(frame, height).toRect();
}

void AppDelegate::applyHeight(bool tall)
{
    if (!m_panel)
        return;
    const std::optional<QRect> frame = panelFrame(tall);
    if (!frame) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            m_panel->move(screen->availableGeometry().center() - m_panel->rect().center());
        return;
    }
    if (m_panel->geometry() != *frame)
        m_panel->setGeometry(*frame);
}

void AppDelegate::trackPanelClosed(const QString &how)
{
    if (!m_panelOpenedAt || !m_panel || !m_panel->isVisible())
        return;
    const qint64 seconds = m_panelOpenedAt->secsTo(Clock::now());
    m_panelOpenedAt.reset();
    m_analytics.track(QStringLiteral("Panel Closed"),
                      {{QLatin1String("how"), how},
                       {QLatin1String("open_duration_seconds"), seconds},
                       {QLatin1String("last_screen"), m_analytics.currentScreen()}});
    m_analytics.flush();
}

void AppDelegate::applicationWillTerminate()
{
    trackPanelClosed(QStringLiteral("quit"));
    // The wishes first: the last change is written, a failed one tried again.
    m_state.finishSaving();
    m_analytics.stop();
}
