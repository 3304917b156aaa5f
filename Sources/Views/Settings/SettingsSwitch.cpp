/*
 * A two-state toggle whose knob place is an animated value from 0 (off) to 1 (on). checkStateSet
 * moves the value: it jumps while the switch is hidden and eases over 0.15 s while it is visible.
 * Each value change repaints, and paintEvent derives both the track colour and the knob's x from
 * that one value.
 */
#include "Views/Settings/SettingsSwitch.h"

#include "Render/Animation.h"

#include <QPainter>

#include <algorithm>

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent)
    , m_knob(new AnimatedValue(0, this))
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    connect(m_knob, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

double SettingsSwitch::knobPosition() const
{
    return m_knob->value();
}

void SettingsSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    const double target = isChecked() ? 1 : 0;
    // While hidden the value jumps, so a first showing does not animate. The target check keeps a
    // run already heading there from restarting.
    if (!isVisible())
        m_knob->setValue(target);
    else if (m_knob->target() != target)
        m_knob->animateTo(target, Animation::easeInOut(0.15));
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clamp keeps the knob and the blended colour within the track even if the value strays
    // outside 0…1.
    const double p = std::clamp(m_knob->value(), 0.0, 1.0);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;

    // The accent colour fades in as the knob moves right.
    const QColor off(0, 0, 0, 26);
    QColor on = palette().color(QPalette::Active, QPalette::Highlight);
    QColor fill = off;
    if (p > 0) {
        // The blend is linear per channel. At p = 0.5 the alpha is about (26/255 + 1) / 2 ≈ 0.55
        // when the highlight is opaque.
        fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * p),
                                float(off.greenF() + (on.greenF() - off.greenF()) * p),
                                float(off.blueF() + (on.blueF() - off.blueF()) * p),
                                float(off.alphaF() + (on.alphaF() - off.alphaF()) * p));
    }
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSide = track.height() - 2;
    // The knob is inset 1 from the track on every side. In the 38 × 22 widget the track is 37 ×
    // 21, so the knob is 19 across and travels 37 − 2 − 19 = 16 from off to on.
    const QRectF knob(track.left() + 1 + p * (track.width() - 2 - knobSide), track.top() + 1, knobSide, knobSide);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}
