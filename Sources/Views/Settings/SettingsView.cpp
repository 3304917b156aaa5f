/*
 * Builds a scrollable column of five setting rows and keeps each control in step with AppState,
 * Analytics and the autostart entry. Clicks write into those sources, and their change signals
 * call refresh, which re-reads everything and sets the controls. The size and capture rows follow
 * the idle rock: refresh enables them and drives m_rowOpacity, whose changes feed the rows'
 * opacity effects. Between a showEvent and leave(), each change of the three watched AppState
 * values is recorded against its last seen value, and leave() ends that visit by syncing the
 * analytics profile.
 */
#include "Views/Settings/SettingsView.h"

#include "Views/Settings/SettingsSwitch.h"

#include "Analytics.h"
#include "AppState.h"
#include "Platform/LoginItem.h"
#include "Render/Animation.h"
#include "Render/Theme.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The colour is set in all three groups, so a label in a disabled row keeps its colour; the
// dimming comes only from the opacity effect. Labels ignore the mouse, so clicks reach the widgets
// beneath them.
QLabel *label(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    QPalette p = l->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, colour);
    l->setPalette(p);
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Every level between the panel and the rows is made see-through, so the panel's own background
// shows behind the settings.
void makeTransparent(QWidget *widget)
{
    widget->setAutoFillBackground(false);
    widget->setAttribute(Qt::WA_NoSystemBackground);
    widget->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

// Clamps, then rounds to the nearest step. For example, 1.1 gives (1.1 − 0.5) / 0.25 = 2.4, which
// rounds to 2, and 3.0 clamps to 1.5, which gives 4.
int SettingsView::sliderPosition(double scale)
{
    const double clamped = std::clamp(scale, minimumScale, maximumScale);
    return int(std::lround((clamped - minimumScale) / scaleStep));
}

double SettingsView::scaleAt(int position)
{
    // Nothing is clamped here; the slider's range of 0…4 keeps the position valid.
    return minimumScale + scaleStep * position;
}

SettingsView::SettingsView(AppState &state, Analytics &analytics, const QString &loginItemFile, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_loginItemFile(loginItemFile)
    , m_lastIdleRockEnabled(state.isIdleRockEnabled())
    , m_lastIdleRockScale(state.idleRockScale())
    , m_lastVisibleInScreenCapture(state.isVisibleInScreenCapture())
    , m_rowOpacity(new AnimatedValue(state.isIdleRockEnabled() ? 1 : dimmedOpacity, this))
{
    makeTransparent(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeTransparent(m_scroll);
    makeTransparent(m_scroll->viewport());
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_scroll);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(24, 14, 24, 16);
    stack->setSpacing(18);

    // a. The idle rock.
    m_idleRockSwitch = new SettingsSwitch;
    stack->addWidget(
        switchRow(QStringLiteral("따라다니는 돌"), QStringLiteral("커서를 졸졸 따라다님"), m_idleRockSwitch));
    // Only clicked is used for writes: setChecked in refresh does not emit it, so syncing a switch
    // never writes back into AppState.
    connect(m_idleRockSwitch, &QAbstractButton::clicked, this, [this](bool on) { m_state.setIdleRockEnabled(on); });

    // b. Its size.
    m_sizeRow = new QWidget;
    makeTransparent(m_sizeRow);
    auto *size = new QVBoxLayout(m_sizeRow);
    size->setContentsMargins(0, 0, 0, 0);
    size->setSpacing(8);
    size->addWidget(label(QStringLiteral("돌 크기"), Theme::sectionTitle(), Theme::ink(), m_sizeRow));
    m_scaleSlider = new QSlider(Qt::Horizontal, m_sizeRow);
    // sliderPosition(1.5) is 4, so the slider has five positions, 0…4.
    m_scaleSlider->setRange(0, sliderPosition(maximumScale));
    m_scaleSlider->setSingleStep(1);
    m_scaleSlider->setPageStep(1);
    m_scaleSlider->setTracking(true);
    m_scaleSlider->setAccessibleName(QStringLiteral("돌 크기"));
    size->addWidget(m_scaleSlider);
    auto *captions = new QHBoxLayout;
    captions->setContentsMargins(0, 0, 0, 0);
    const QFont captionFont = Theme::font(11, QFont::Medium);
    captions->addWidget(label(QStringLiteral("작게"), captionFont, Theme::inkSoft(), m_sizeRow));
    captions->addStretch(1);
    captions->addWidget(label(QStringLiteral("보통"), captionFont, Theme::inkSoft(), m_sizeRow));
    captions->addStretch(1);
    captions->addWidget(label(QStringLiteral("크게"), captionFont, Theme::inkSoft(), m_sizeRow));
    size->addLayout(captions);
    stack->addWidget(m_sizeRow);
    // With tracking on, this fires while dragging. The comparison skips a write when the slider
    // lands on the scale already stored.
    connect(m_scaleSlider, &QSlider::valueChanged, this, [this](int position) {
        const double scale = scaleAt(position);
        if (scale != m_state.idleRockScale())
            m_state.setIdleRockScale(scale);
    });

    // c. Screen captures.
    m_captureSwitch = new SettingsSwitch;
    m_captureRow = switchRow(QStringLiteral("스크린 캡처에 나오기"),
                             QStringLiteral("스크린샷·화면 녹화에 토몽이도 함께 찍힘"), m_captureSwitch);
    stack->addWidget(m_captureRow);
    connect(m_captureSwitch, &QAbstractButton::clicked, this, &SettingsView::setCaptureVisibility);

    // d. Usage statistics.
    m_analyticsSwitch = new SettingsSwitch;
    stack->addWidget(switchRow(QStringLiteral("사용 통계 보내기"),
                               QStringLiteral("어떤 화면을 쓰는지만 익명으로 — 소원 내용은 안 보냄"),
                               m_analyticsSwitch));
    connect(m_analyticsSwitch, &QAbstractButton::clicked, this, [this](bool on) { m_analytics.setEnabled(on); });

    // e. Starting at login.
    m_loginSwitch = new SettingsSwitch;
    stack->addWidget(switchRow(QStringLiteral("로그인하면 켜기"),
                               QStringLiteral("컴퓨터에 로그인하면 토몽이가 트레이에 저절로 나옴"), m_loginSwitch));
    connect(m_loginSwitch, &QAbstractButton::clicked, this, &SettingsView::setLaunchAtLogin);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    // After setWidget, which turns on the widget's background fill: a filled
    // yet unpainted page counts as opaque, and the screen the settings were
    // opened from stayed on the panel under the rows.
    makeTransparent(content);

    // Rows b and c follow the idle rock, dimmed while it is off.
    for (QWidget *row : {m_sizeRow, m_captureRow})
        row->setGraphicsEffect(new QGraphicsOpacityEffect(row));
    // The initial opacity is applied once before connecting, because the effects were only just
    // created.
    applyRowOpacity();
    connect(m_rowOpacity, &AnimatedValue::valueChanged, this, &SettingsView::applyRowOpacity);

    connect(&m_state, &AppState::isIdleRockEnabledChanged, this, &SettingsView::idleRockEnabledChanged);
    connect(&m_state, &AppState::idleRockScaleChanged, this, &SettingsView::idleRockScaleChanged);
    connect(&m_state, &AppState::isVisibleInScreenCaptureChanged, this, &SettingsView::captureVisibleChanged);
    // Analytics has no per-setting tracking here; its switch is only resynced.
    connect(&m_analytics, &Analytics::isEnabledChanged, this, [this] { refresh(true); });
    // The first sync is not animated.
    refresh(false);
}

SettingsView::~SettingsView()
{
    // Destroying the view during a visit still sends the profile summary once.
    if (m_isOnScreen)
        leave();
}

QWidget *SettingsView::switchRow(const QString &title, const QString &subtitle, SettingsSwitch *toggle)
{
    auto *row = new QWidget;
    makeTransparent(row);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(4);
    labels->addWidget(label(title, Theme::sectionTitle(), Theme::ink(), row));
    labels->addWidget(label(subtitle, Theme::caption(), Theme::inkSoft(), row));
    layout->addLayout(labels, 1);
    // Reparenting moves ownership of the switch to the row, so the row's deletion frees it.
    toggle->setParent(row);
    // The switch's own label is hidden; it is announced by the row's title.
    toggle->setAccessibleName(title);
    toggle->setAccessibleDescription(subtitle);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

bool SettingsView::captureVisibility() const
{
    // While the idle rock is off this reads false whatever is stored, so the stored choice is kept
    // for when the idle rock comes back on.
    return m_state.isIdleRockEnabled() && m_state.isVisibleInScreenCapture();
}

void SettingsView::setCaptureVisibility(bool visible)
{
    m_state.setVisibleInScreenCapture(visible);
    // Refresh re-derives the switch from captureVisibility, so it shows the combined value rather
    // than the raw click.
    refresh(true);
}

void SettingsView::applyRowOpacity()
{
    const double opacity = std::clamp(m_rowOpacity->value(), 0.0, 1.0);
    for (QWidget *row : {m_sizeRow, m_captureRow}) {
        // The cast relies on the constructor having given both rows an opacity effect before this
        // is first called.
        auto *effect = static_cast<QGraphicsOpacityEffect *>(row->graphicsEffect());
        effect->setOpacity(opacity);
        // At full opacity the rows paint directly, not through the effect.
        effect->setEnabled(opacity < 1);
    }
}

double SettingsView::dependentRowOpacity() const
{
    return m_rowOpacity->value();
}

void SettingsView::refresh(bool animated)
{
    const bool idle = m_state.isIdleRockEnabled();
    // setChecked emits no clicked, so syncing here never writes back.
    m_idleRockSwitch->setChecked(idle);
    {
        // Without the blocker, setting the slider would write the rounded scale back into
        // AppState. A stored 1.1 shows at position 2 and would become 1.0.
        const QSignalBlocker blocker(m_scaleSlider);
        m_scaleSlider->setValue(sliderPosition(m_state.idleRockScale()));
    }
    m_captureSwitch->setChecked(captureVisibility());
    m_analyticsSwitch->setChecked(m_analytics.isEnabled());
    // The autostart entry is read from disk on each refresh, so outside changes show up the next
    // time refresh runs.
    m_loginSwitch->setChecked(LoginItem::isEnabled(m_loginItemFile));
    m_sizeRow->setEnabled(idle);
    m_captureRow->setEnabled(idle);
    const double opacity = idle ? 1 : dimmedOpacity;
    // A hidden view jumps straight to the opacity it will be shown with.
    if (animated && isVisible())
        m_rowOpacity->animateTo(opacity, Animation::easeInOut(0.2));
    else
        m_rowOpacity->setValue(opacity);
}

// MARK: Accounting

void SettingsView::trackSetting(const QString &setting, const QJsonValue &previous, const QJsonValue &value)
{
    m_analytics.track(QStringLiteral("Setting Changed"),
                      {{QStringLiteral("setting"), setting},
                       {QStringLiteral("previous_value"), previous},
                       {QStringLiteral("value"), value}});
}

void SettingsView::idleRockEnabledChanged()
{
    const bool value = m_state.isIdleRockEnabled();
    // Only a real change during a visit is tracked. The last seen value updates either way, so the
    // next event's previous_value is correct.
    if (value != m_lastIdleRockEnabled && m_isOnScreen)
        trackSetting(QStringLiteral("idle_rock_enabled"), m_lastIdleRockEnabled, value);
    m_lastIdleRockEnabled = value;
    refresh(true);
}

void SettingsView::idleRockScaleChanged()
{
    const double value = m_state.idleRockScale();
    if (value != m_lastIdleRockScale && m_isOnScreen)
        trackSetting(QStringLiteral("idle_rock_scale"), m_lastIdleRockScale, value);
    m_lastIdleRockScale = value;
    refresh(true);
}

void SettingsView::captureVisibleChanged()
{
    const bool value = m_state.isVisibleInScreenCapture();
    if (value != m_lastVisibleInScreenCapture && m_isOnScreen)
        trackSetting(QStringLiteral("screen_capture_visible"), m_lastVisibleInScreenCapture, value);
    m_lastVisibleInScreenCapture = value;
    refresh(true);
}

void SettingsView::setLaunchAtLogin(bool on)
{
    const bool previous = LoginItem::isEnabled(m_loginItemFile);
    // Short-circuit: when the switch already matches the disk, nothing is written. The event is
    // tracked only when the write reports success.
    if (on != previous && LoginItem::setEnabled(m_loginItemFile, on, QCoreApplication::applicationFilePath()))
        trackSetting(QStringLiteral("launch_at_login"), previous, on);
    // The switch shows what the disk now holds, also when the write failed.
    m_loginSwitch->setChecked(LoginItem::isEnabled(m_loginItemFile));
}

// MARK: Appearing

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A repeated showEvent during a visit, such as the panel window being shown again, neither
    // reseeds the values nor restarts the visit.
    if (!m_isOnScreen) {
        m_isOnScreen = true;
        // Reseeding at the start of a visit keeps changes made while away from becoming this
        // visit's previous_value.
        m_lastIdleRockEnabled = m_state.isIdleRockEnabled();
        m_lastIdleRockScale = m_state.idleRockScale();
        m_lastVisibleInScreenCapture = m_state.isVisibleInScreenCapture();
        refresh(false);
    }
}

void SettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only an explicit hide of this view is the screen going away.
    if (m_isOnScreen && isHidden())
        leave();
}

void SettingsView::leave()
{
    // The guard makes a second call, from hideEvent, the destructor or the host, do nothing.
    if (!m_isOnScreen)
        return;
    m_isOnScreen = false;
    m_state.syncAnalyticsProfile();
}
