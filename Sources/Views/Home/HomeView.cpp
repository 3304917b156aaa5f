/*
 * Shows one content screen at a time (composer, tower, customize, or settings) between a header of
 * segment tabs and a footer of links. Each content widget is rebuilt whenever the screen or the
 * settings flag changes. Navigation goes through setScreen, setShowingSettings, leaveSettingsFor,
 * wishSubmitted and setRedrawingRock. These update m_screen, m_isShowingSettings or
 * m_isRedrawingRock, then showContent swaps the widget, updateChrome matches the buttons and the
 * update link, trackScreen records a view, and applyTallPanel syncs the panel height in AppState.
 * The update check is asked once per settings visit and reported through a task counter, so a
 * report from an abandoned visit is dropped.
 */
#include "Views/Home/HomeView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Render/Animation.h"
#include "Render/Theme.h"
#include "Views/Controls/TextButton.h"
#include "Views/Customize/CustomizeView.h"
#include "Views/Home/BackButton.h"
#include "Views/Home/SegmentButton.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Talk/TalkView.h"
#include "Views/Tower/TowerView.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QPainter>
#include <QShortcut>

namespace {

// The footer's links.
QFont footerFont()
{
    // Shared by the settings, home-link and website buttons and by the save notice painted in the
    // footer.
    return Theme::font(11, QFont::Medium);
}

} // namespace

// The preset maps to the first tab through initialScreen, and the settings and redraw presets also
// raise their flags; for example, Home::redraw starts on customize with the header and footer
// hidden.
HomeView::HomeView(AppState &state, Analytics &analytics, const ScreenPresets &presets, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_presets(presets)
    , m_screen(initialScreen(presets.home))
    , m_isShowingSettings(presets.home == ScreenPresets::Home::settings)
    , m_isRedrawingRock(presets.home == ScreenPresets::Home::redraw)
    , m_updateLinkLook(new AnimatedValue(0, this))
{
    // Buttons are appended in Screen order (talk, tower, customize), so index i of m_segments is
    // Screen(i); segmentButton and updateChrome rely on this.
    const struct {
        const char *title;
        Screen screen;
    } segments[] = {{"소원빌기", Screen::talk}, {"돌탑", Screen::tower}, {"돌꾸", Screen::customize}};
    for (const auto &segment : segments) {
        auto *button = new SegmentButton(QString::fromUtf8(segment.title), this);
        const Screen target = segment.screen;
        // Tabs are visible only outside settings (see updateChrome), so a click normally arrives
        // with the flag already clear; setScreen does nothing for a click on the current tab.
        connect(button, &QAbstractButton::clicked, this, [this, target] {
            m_isShowingSettings = false;
            setScreen(target, QStringLiteral("tab"));
        });
        m_segments.append(button);
    }
    // Ctrl is this platform's Command key.
    const Screen order[] = {Screen::talk, Screen::tower, Screen::customize};
    // Ctrl+1, Ctrl+2 and Ctrl+3 go to talk, tower and customize; Qt::Key_1 + i works because the
    // digit key codes are consecutive.
    for (int i = 0; i < 3; ++i) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        // WindowShortcut fires while any widget of this window has focus, not only this view.
        shortcut->setContext(Qt::WindowShortcut);
        const Screen target = order[i];
        connect(shortcut, &QShortcut::activated, this, [this, target] {
            // While the redraw flow runs, the tabs are hidden and the shortcuts are ignored as
            // well.
            if (m_isRedrawingRock)
                return;
            // From settings, leaveSettingsFor records one view of the target. Calling setScreen
            // for the screen already under settings would only rebuild the content and record
            // nothing.
            if (m_isShowingSettings)
                leaveSettingsFor(target, QStringLiteral("shortcut"));
            else
                setScreen(target, QStringLiteral("shortcut"));
        });
    }

    auto *settings = new TextButton(QStringLiteral("설정"), footerFont(), this);
    // Opening settings from the footer records the entry "footer".
    connect(settings, &QAbstractButton::clicked, this, [this] { setShowingSettings(true, QStringLiteral("footer")); });
    m_settingsButton = settings;

    m_backButton = new BackButton(this);
    // The entry "back" for this exit is stored inside setShowingSettings.
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { setShowingSettings(false); });

    // Starts with no text; updateChrome sets its text, colour and accessible name from the update
    // check.
    auto *homeLink = new TextButton(QString(), footerFont(), this);
    connect(homeLink, &QAbstractButton::clicked, this, [this] {
        // The analytics source tells which face the link showed when it was clicked: the update
        // notice or the plain version label.
        openHome(m_updateCheck.result().kind == UpdateCheck::Result::Kind::available ? QStringLiteral("update_banner")
                                                                                     : QStringLiteral("version_label"));
    });
    m_homeLink = homeLink;
    auto *website = new TextButton(QStringLiteral("웹사이트 이동"), footerFont(), this);
    website->setAccessibleName(QStringLiteral("토몽 웹사이트로 가기"));
    connect(website, &QAbstractButton::clicked, this, [this] { openHome(QStringLiteral("settings_button")); });
    m_websiteButton = website;

    // A new update result changes the link's text, colour and accessible name, and may start the
    // colour transition.
    connect(&m_updateCheck, &UpdateCheck::resultChanged, this, &HomeView::updateChrome);
    // Repaints the link colour on each animation frame: look 0 is inkSoft, 1 is ink, and 0.5 is
    // halfway between.
    connect(m_updateLinkLook, &AnimatedValue::valueChanged, this, [this](double look) {
        static_cast<TextButton *>(m_homeLink)->setColor(Theme::mix(Theme::inkSoft(), Theme::ink(), look));
    });
    // This view paints the header's rock counter and the footer's save notice itself, so it
    // repaints when wishes or save failures change.
    connect(&m_state, &AppState::wishesChanged, this, qOverload<>(&QWidget::update));
    connect(&m_state, &AppState::isTowerTallChanged, this, &HomeView::applyTallPanel);
    connect(&m_state, &AppState::saveFailureChanged, this, qOverload<>(&QWidget::update));

    // Both run before the first show, so updateChrome sets the tab colours and the link look
    // without animation, and no view is recorded yet.
    showContent();
    updateChrome();
}

HomeView::~HomeView() = default;

// Analytics names of the screens. The empty string is returned only for a value outside the enum.
QString HomeView::name(Screen screen)
{
    switch (screen) {
    case Screen::talk: return QStringLiteral("talk");
    case Screen::tower: return QStringLiteral("tower");
    case Screen::customize: return QStringLiteral("customize");
    }
    return {};
}

HomeView::Screen HomeView::initialScreen(ScreenPresets::Home home)
{
    switch (home) {
    case ScreenPresets::Home::tower: return Screen::tower;
    case ScreenPresets::Home::customize:
    case ScreenPresets::Home::redraw: return Screen::customize;
    case ScreenPresets::Home::talk:
    case ScreenPresets::Home::settings: return Screen::talk;
    }
    return Screen::talk;
}

QString HomeView::versionLabel(const std::optional<QString> &version)
{
    return version ? QStringLiteral("토몽 ") + *version : QStringLiteral("토몽");
}

QAbstractButton *HomeView::segmentButton(Screen screen) const
{
    // QList::value gives nullptr for an index out of range. Otherwise it relies on Screen values
    // matching the order the tabs were appended.
    return m_segments.value(int(screen));
}

bool HomeView::wantsTallPanel() const
{
    // Tall only on the tower, outside settings, and while the state reports a tall tower;
    // applyTallPanel pushes this to AppState.
    return m_state.isTowerTall() && m_screen == Screen::tower && !m_isShowingSettings;
}

QString HomeView::saveNoticeText() const
{
    // Returns an empty string while saving works, and paintEvent then draws nothing.
    if (!m_state.saveFailure())
        return {};
    QString place = QDir::toNativeSeparators(m_state.fileURL());
    const QString home = QDir::homePath();
    // The home path must be followed by '/', so a sibling such as /Users/ab is not shortened for
    // home /Users/a; /Users/a/Docs/w.json becomes ~/Docs/w.json.
    if (place.startsWith(home + u'/'))
        place = u'~' + place.mid(home.size());
    return QStringLiteral("소원이 저장되지 않고 있어요 · ") + place;
}

QString HomeView::homeLinkText() const
{
    // Only an available update changes the text; both up-to-date and unknown show the version
    // label.
    const UpdateCheck::Result &result = m_updateCheck.result();
    if (result.kind == UpdateCheck::Result::Kind::available)
        return QStringLiteral("새 버전 ") + result.version + QStringLiteral("이 나왔어요 →");
    return versionLabel(UpdateCheck::current());
}

// MARK: Screens

void HomeView::setScreen(Screen screen, const QString &entry)
{
    // Settings are cleared first, so every path below ends on a content screen.
    const bool settingsWereShown = m_isShowingSettings;
    m_isShowingSettings = false;
    // Reselecting the current screen rebuilds the content only if settings covered it, and records
    // no view.
    if (screen == m_screen) {
        if (settingsWereShown)
            showContent();
        return;
    }
    const Screen previous = m_screen;
    enterScreen(screen, entry);
    showContent();
    updateChrome();
    // Before the first show, the change is not recorded; showEvent then records whichever screen
    // is current.
    if (m_hasAppeared)
        trackScreen(name(screen), name(previous));
    // Runs after m_screen changes, because wantsTallPanel reads it.
    applyTallPanel();
}

void HomeView::enterScreen(Screen screen, const QString &entry)
{
    // Stores the entry for the next trackScreen, which consumes it and resets it to "auto".
    m_screenEntry = entry;
    m_screen = screen;
    // The redraw flow belongs to the customize screen.
    if (m_isRedrawingRock && screen != Screen::customize)
        m_isRedrawingRock = false;
}

// Duplicate requests return early, so neither the view event nor the update check repeats.
void HomeView::setShowingSettings(bool showing, const QString &entry)
{
    if (showing == m_isShowingSettings)
        return;
    m_isShowingSettings = showing;
    showContent();
    updateChrome();
    // Entering records settings with the screen underneath as its origin; leaving records that
    // screen, from settings, with entry "back".
    if (showing) {
        m_screenEntry = entry;
        trackScreen(QStringLiteral("settings"), name(m_screen));
    } else {
        m_screenEntry = QStringLiteral("back");
        trackScreen(name(m_screen), QStringLiteral("settings"));
    }
    applyTallPanel();
    // Called in both directions. Entering starts a fresh check; leaving bumps the task counter so
    // a pending report stays silent.
    checkForUpdate();
}

void HomeView::leaveSettingsFor(Screen screen, const QString &entry)
{
    // One view recorded: the screen the user lands on, never the one under
    // settings on the way.
    m_isShowingSettings = false;
    enterScreen(screen, entry);
    // The content is rebuilt even when the target equals the screen under settings, because the
    // settings view has to go.
    showContent();
    updateChrome();
    trackScreen(name(screen), QStringLiteral("settings"));
    applyTallPanel();
    checkForUpdate(); // abandons the visit's check
}

void HomeView::setRedrawingRock(bool redrawing)
{
    if (redrawing == m_isRedrawingRock)
        return;
    // Reached through the customize view's redrawingChanged signal, so the current content is
    // kept. Only the chrome and geometry change, and the content takes the full height while
    // redrawing. Ending the flow records no view.
    m_isRedrawingRock = redrawing;
    updateChrome();
    layoutChildren();
    if (redrawing)
        trackScreen(QStringLiteral("redraw"), QStringLiteral("customize"));
}

void HomeView::showContent()
{
    // The screen that goes away is hidden first (ending a compose attempt,
    // a settings visit) and deleted once its handlers have returned.
    for (QWidget *old : {static_cast<QWidget *>(m_talk), static_cast<QWidget *>(m_tower),
                         static_cast<QWidget *>(m_customize), static_cast<QWidget *>(m_settings)}) {
        if (!old)
            continue;
        old->hide();
        old->deleteLater();
    }
    // Read before the pointers are cleared, so only a tower that was on screen consumes the
    // pending drop.
    if (m_tower)
        m_pendingDropID.reset(); // the drop has been shown
    m_talk = nullptr;
    m_tower = nullptr;
    m_customize = nullptr;
    m_settings = nullptr;

    // Settings take precedence over m_screen; the screen underneath is rebuilt when settings
    // close.
    if (m_isShowingSettings) {
        m_settings = new SettingsView(m_state, m_analytics, m_presets.loginItemFile, this);
        m_content = m_settings;
    } else if (m_screen == Screen::talk) {
        // The preset chooses whether the composer takes drawn or typed input.
        m_talk =
            new TalkView(m_state, m_analytics,
                         m_presets.drawingComposer ? TalkView::InputMode::drawing : TalkView::InputMode::text, this);
        // The completion outlives the composer, which a screen change deletes.
        m_talk->setCompletionHost(this, [this](const Wish &wish) { wishSubmitted(wish.id); });
        m_content = m_talk;
    } else if (m_screen == Screen::tower) {
        m_tower = new TowerView(m_state, m_analytics, this);
        m_tower->setOpensFirstRock(m_presets.opensFirstRock);
        // Each tower is deleted when it leaves the screen, so this view keeps the highlight, drop
        // and selected week and hands them to every new tower.
        m_tower->setHighlightID(m_lastAddedID);
        m_tower->setDropID(m_pendingDropID);
        m_tower->setSelectedWeekStart(m_selectedTowerWeekStart);
        // Copies the tower's chosen week back here, so the next tower opens on the same week.
        connect(m_tower, &TowerView::selectedWeekStartChanged, this,
                [this](std::optional<QDateTime> start) { m_selectedTowerWeekStart = start; });
        m_content = m_tower;
    } else {
        m_customize = new CustomizeView(m_state, m_analytics, m_isRedrawingRock, m_presets.draft, this);
        // The customize view raises and ends the redraw flow through this signal.
        connect(m_customize, &CustomizeView::redrawingChanged, this, &HomeView::setRedrawingRock);
        m_content = m_customize;
    }
    // Laid out before show, so the first frame already has its final geometry.
    layoutChildren();
    m_content->show();
}

void HomeView::wishSubmitted(const QUuid &id)
{
    // The highlight is kept for later towers, while the drop is consumed by the next tower shown.
    m_lastAddedID = id;
    m_pendingDropID = id;
    // Clears the remembered week, so the next tower is given none.
    m_selectedTowerWeekStart.reset();
    // Already on the tower: rebuild it to show the new wish, and record no view.
    if (m_screen == Screen::tower) {
        showContent();
        return;
    }
    const Screen previous = m_screen;
    // Set directly rather than through enterScreen, so m_screenEntry keeps whatever was last
    // stored, normally "auto".
    m_screen = Screen::tower;
    // The drop is what the new tower shows; keep it across the swap.
    const std::optional<QUuid> drop = m_pendingDropID;
    showContent();
    if (m_tower)
        m_tower->setDropID(drop);
    updateChrome();
    // Recorded whether or not the view has appeared, unlike setScreen.
    trackScreen(name(m_screen), name(previous));
    applyTallPanel();
}

// MARK: Accounting

void HomeView::trackScreen(const QString &screenName, const std::optional<QString> &from)
{
    // The current screen is set before the event is sent.
    m_analytics.setCurrentScreen(screenName);
    m_analytics.track(QStringLiteral("Screen Viewed"),
                      {{QLatin1String("screen"), screenName},
                       {QLatin1String("from_screen"), from ? QJsonValue(*from) : QJsonValue()},
                       {QLatin1String("entry"), m_screenEntry},
                       {QLatin1String("total_wish_count"), m_state.wishes().size()},
                       {QLatin1String("this_week_wish_count"), m_state.thisWeekWishCount()}});
    // An entry applies to one view only; later views default to "auto" until a caller stores
    // another.
    m_screenEntry = QStringLiteral("auto");
}

void HomeView::applyTallPanel()
{
    // Writes only when the value differs.
    if (m_state.isPanelTall() != wantsTallPanel())
        m_state.setPanelTall(wantsTallPanel());
}

void HomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show records views; later shows record nothing.
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    // Set outright here, whatever the state held before.
    m_state.setPanelTall(wantsTallPanel());
    // The base screen is recorded first with no origin, then settings or redraw on top of it when
    // a preset started there.
    trackScreen(name(m_screen), std::nullopt);
    if (m_isShowingSettings) {
        trackScreen(QStringLiteral("settings"), name(m_screen));
        // Opening straight into settings never calls setShowingSettings, so the visit's check
        // starts here.
        checkForUpdate();
    }
    if (m_isRedrawingRock)
        trackScreen(QStringLiteral("redraw"), QStringLiteral("customize"));
}

void HomeView::checkForUpdate()
{
    // One task per visit to settings; leaving settings abandons it.
    const int task = ++m_updateTask;
    if (!m_isShowingSettings)
        return;
    // A result already known before asking is not reported again; only a check that starts from
    // unknown is reported, once.
    const UpdateCheck::Result remembered = m_updateCheck.result();
    auto report = [this, task, remembered] {
        if (task != m_updateTask || remembered.kind != UpdateCheck::Result::Kind::unknown)
            return;
        const UpdateCheck::Result &now = m_updateCheck.result();
        QJsonObject properties;
        switch (now.kind) {
        case UpdateCheck::Result::Kind::available:
            properties = {{QLatin1String("result"), QStringLiteral("update_available")},
                          {QLatin1String("latest_version"), now.version}};
            break;
        case UpdateCheck::Result::Kind::upToDate:
            properties = {{QLatin1String("result"), QStringLiteral("up_to_date")}};
            break;
        case UpdateCheck::Result::Kind::unknown:
            properties = {{QLatin1String("result"), QStringLiteral("unreachable")}};
            break;
        }
        m_analytics.track(QStringLiteral("Update Check Completed"), properties);
    };
    // ask either leaves a check running, which is reported on finished, or returns with nothing
    // running, which is reported at once.
    m_updateCheck.ask();
    if (m_updateCheck.isChecking()) {
        // The connection is kept on the heap so the lambda can disconnect itself on the first
        // finished signal, so one check is reported at most once through it.
        auto *connection = new QMetaObject::Connection;
        *connection = connect(&m_updateCheck, &UpdateCheck::finished, this, [connection, report] {
            QObject::disconnect(*connection);
            delete connection;
            report();
        });
    } else {
        report();
    }
}

void HomeView::openHome(const QString &from)
{
    m_analytics.track(
        QStringLiteral("Website Opened"),
        {{QLatin1String("from"), from},
         {QLatin1String("has_update"), m_updateCheck.result().kind == UpdateCheck::Result::Kind::available}});
    // Flushed so the event is sent before the URL is opened.
    m_analytics.flush();
    QDesktopServices::openUrl(UpdateCheck::home());
}

// MARK: Layout and painting

void HomeView::updateChrome()
{
    // The redraw flow hides every header and footer control.
    const bool header = !m_isRedrawingRock;
    for (int i = 0; i < m_segments.size(); ++i) {
        // Tab i is selected when Screen(i) equals m_screen; the change animates only after the
        // first show.
        static_cast<SegmentButton *>(m_segments[i])->setSelected(Screen(i) == m_screen, m_hasAppeared);
        m_segments[i]->setVisible(header && !m_isShowingSettings);
    }
    // Outside redraw, the tabs and the settings button show outside settings; the back button,
    // home link and website button show inside it.
    m_backButton->setVisible(header && m_isShowingSettings);
    m_settingsButton->setVisible(!m_isRedrawingRock && !m_isShowingSettings);
    m_homeLink->setVisible(!m_isRedrawingRock && m_isShowingSettings);
    m_websiteButton->setVisible(!m_isRedrawingRock && m_isShowingSettings);

    auto *link = static_cast<TextButton *>(m_homeLink);
    const bool available = m_updateCheck.result().kind == UpdateCheck::Result::Kind::available;
    link->setText(homeLinkText());
    // The link turns from the quiet version label to the update notice with
    // a 0.2 s ease-in-out.
    const double look = available ? 1 : 0;
    // Only a changed target starts a transition, so repeated calls do not restart the animation.
    if (m_updateLinkLook->target() != look) {
        if (m_hasAppeared)
            m_updateLinkLook->animateTo(look, Animation::easeInOut(0.2));
        else
            m_updateLinkLook->setValue(look);
    }
    // The colour is applied here as well, so it matches the current value even when no frame
    // signal has fired.
    link->setColor(Theme::mix(Theme::inkSoft(), Theme::ink(), m_updateLinkLook->value()));
    link->setAccessibleName(available ? QStringLiteral("새 버전 ") + m_updateCheck.result().version
                                    + QStringLiteral("이 나왔어요. 받으러 가기")
                                      : QStringLiteral("지금 쓰는 버전 ") + versionLabel(UpdateCheck::current())
                                    + QStringLiteral(". 토몽 집으로 가기"));
    layoutChildren();
    update();
}

void HomeView::layoutChildren()
{
    const bool chrome = !m_isRedrawingRock;
    // While redrawing, the content fills the whole view. Otherwise it sits between the 56 header
    // and the 36 footer; a 470-high view gives content 378 high at y 56.
    const int top = chrome ? headerHeight : 0;
    const int bottom = chrome ? footerHeight : 0;
    if (m_content)
        m_content->setGeometry(0, top, width(), std::max(0, height() - top - bottom));

    // Tabs run left to right from x 16, 8 apart, each at its size hint and centred vertically in
    // the header.
    int x = 16;
    for (QAbstractButton *segment : m_segments) {
        const QSize size = segment->sizeHint();
        segment->setGeometry(x, (headerHeight - size.height()) / 2, size.width(), size.height());
        x += size.width() + 8;
    }
    // Only moved; centring assumes the 28-high tap area.
    m_backButton->move(16, (headerHeight - 28) / 2);

    const int footerTop = height() - footerHeight;
    // The settings button and the home link share a spot; updateChrome shows at most one of them.
    for (QAbstractButton *button : {m_settingsButton, m_homeLink}) {
        const QSize size = button->sizeHint();
        button->setGeometry(16, footerTop + (footerHeight - size.height()) / 2, size.width(), size.height());
    }
    const QSize website = m_websiteButton->sizeHint();
    // Right-aligned, 16 from the right edge and centred in the footer.
    m_websiteButton->setGeometry(width() - 16 - website.width(), footerTop + (footerHeight - website.height()) / 2,
                                 website.width(), website.height());
}

void HomeView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void HomeView::paintEvent(QPaintEvent *)
{
    // During redraw the view paints nothing, because the content covers the whole area.
    if (m_isRedrawingRock)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The header text area is inset 16 on each side.
    const QRectF header(16, 0, width() - 32, headerHeight);
    if (m_isShowingSettings) {
        painter.setFont(Theme::font(14, QFont::Bold));
        painter.setPen(Theme::ink());
        painter.drawText(header, Qt::AlignCenter, QStringLiteral("설정"));
    } else {
        painter.setFont(Theme::font(13, QFont::Bold));
        painter.setPen(Theme::inkSoft());
        // The rock count equals the number of wishes and is right-aligned in the header.
        painter.drawText(header, Qt::AlignVCenter | Qt::AlignRight,
                         QStringLiteral("돌 ") + QString::number(m_state.wishes().size()));
    }
    // Wishes that are not being saved: said once, in the footer, until a
    // save works again.
    const QString notice = saveNoticeText();
    // The notice is hidden in settings, where the footer holds other links.
    if (!notice.isEmpty() && !m_isShowingSettings) {
        // The line starts 10 past the settings button's right edge and runs to 16 from the right.
        // Middle elision keeps both the message and the end of the path.
        const int left = m_settingsButton->geometry().right() + 10;
        const QRect line(left, height() - footerHeight, width() - 16 - left, footerHeight);
        painter.setFont(footerFont());
        painter.setPen(Theme::ink());
        painter.drawText(line, Qt::AlignVCenter | Qt::AlignRight,
                         painter.fontMetrics().elidedText(notice, Qt::ElideMiddle, line.width()));
    }
}
