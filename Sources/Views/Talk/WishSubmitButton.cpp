/*
 * Draws the composer's submit button and animates its coming and going. setPresent() changes
 * m_isPresent at once and springs m_presence toward 1 or 0, repainting at every step. When the
 * spring finishes, the widget is hidden only if it is still meant to be gone, so a quick dismiss
 * followed by a re-show is not undone. paintEvent() fades by the clamped presence and scales from
 * 0.6, so an overshoot past 1 grows the button without raising its opacity. hitButton() refuses
 * clicks as soon as the button is dismissed, even during the fade.
 */
#include "Views/Talk/WishSubmitButton.h"

#include "Render/Animation.h"
#include "Render/Theme.h"
#include "Views/Talk/ComposerLayout.h"

#include <QPainter>

#include <algorithm>

using namespace ComposerLayout;

WishSubmitButton::WishSubmitButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_presence(new AnimatedValue(0, this))
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("속닥이기"));
    setCursor(Qt::PointingHandCursor);
    // The widget is the drawn square plus the frame margin on each side, so the outline and a
    // spring overshoot are not cut.
    setFixedSize(int(submitSide + 2 * frameMargin), int(submitSide + 2 * frameMargin));
    setVisible(false);
    connect(m_presence, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_presence, &AnimatedValue::finished, this, [this] {
        if (!m_isPresent)
            hide();
    });
}

double WishSubmitButton::presence() const
{
    return m_presence->value();
}

void WishSubmitButton::setPresent(bool present, bool animated)
{
    // An animated call with an unchanged state does nothing. A non-animated one still snaps the
    // value if a spring left it short of the target.
    if (present == m_isPresent && (animated || m_presence->value() == (present ? 1 : 0)))
        return;
    m_isPresent = present;
    if (present)
        show();
    if (!animated) {
        m_presence->setValue(present ? 1 : 0);
        setVisible(present);
        return;
    }
    m_presence->animateTo(present ? 1 : 0, Animation::spring(0.3, 0.72));
}

bool WishSubmitButton::hitButton(const QPoint &pos) const
{
    return m_isPresent && QRectF(frameMargin, frameMargin, submitSide, submitSide).contains(pos);
}

void WishSubmitButton::paintEvent(QPaintEvent *)
{
    const double v = m_presence->value();
    const double opacity = std::clamp(v, 0.0, 1.0);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    // Example: v = 0 gives 0.6, v = 1 gives 1.0, and an overshoot of 1.05 gives 1.02.
    const qreal scale = std::max(0.0, 0.6 + 0.4 * v);
    painter.translate(centre);
    painter.scale(scale, scale);
    const QRectF frame(-submitSide / 2, -submitSide / 2, submitSide, submitSide);
    Theme::paintSketch(painter, frame, 14, Theme::ink(), outlineWidth);
    // "arrow.up", bold, about 13 pt.
    QPen pen(Theme::paper(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, 5.5), QPointF(0, -5.5));
    const QPointF head[] = {{-4.8, -0.8}, {0, -5.6}, {4.8, -0.8}};
    painter.drawPolyline(head, 3);
}
