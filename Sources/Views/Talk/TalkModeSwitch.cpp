/*
 * Draws and drives the two-way text/drawing mode switch. The knob position lives in an
 * AnimatedValue whose every change repaints the widget, and paintEvent reads that position to
 * place the knob and to cross-fade the two labels. setDrawing records the mode, moves or animates
 * the knob, and raises an accessibility value change only when the mode really changed. A left
 * click released inside the widget emits modeRequested for the half it landed on, and the widget
 * itself does not change mode. The accessibility factory is installed once per process, and it
 * wraps every TalkModeSwitch so that screen readers get the current mode as its value.
 */
#include "Views/Talk/TalkModeSwitch.h"

#include "Render/Animation.h"
#include "Render/Theme.h"
#include "Views/Talk/ComposerLayout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace ComposerLayout;

namespace {

// Blends each RGB channel linearly: t = 0.5 gives the midpoint colour. The result is always fully
// opaque, and t is clamped so that a knob position outside 0..1 still yields a valid colour.
QColor mix(const QColor &from, const QColor &to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

class ModeSwitchAccessible : public QAccessibleWidget {
public:
    explicit ModeSwitchAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button, QStringLiteral("입력 방식"))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<TalkModeSwitch *>(widget())->valueText();
        if (t == QAccessible::Name)
            return QStringLiteral("입력 방식");
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *modeSwitchAccessibleFactory(const QString &key, QObject *object)
{
    // Qt passes the class name as the key; returning nullptr for anything else leaves other
    // widgets to the other factories and the default accessibility support.
    if (key == QLatin1String("TalkModeSwitch") && object && object->isWidgetType())
        return new ModeSwitchAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

TalkModeSwitch::TalkModeSwitch(QWidget *parent)
    : QWidget(parent)
    , m_knob(new AnimatedValue(0, this))
{
    // The function-local static runs the lambda only once, however many switches are made, so the
    // factory is not installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(modeSwitchAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // NoFocus so that clicking the switch leaves the keyboard with the composer.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("입력 방식"));
    setFixedSize(int(switchWidth), int(switchHeight));
    setCursor(Qt::PointingHandCursor);
    connect(m_knob, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

double TalkModeSwitch::knobPosition() const
{
    return m_knob->value();
}

QString TalkModeSwitch::valueText() const
{
    return m_isDrawing ? QStringLiteral("그림") : QStringLiteral("글");
}

void TalkModeSwitch::setDrawing(bool drawing, bool animated)
{
    // The knob is still moved or retargeted when the mode is unchanged, but accessibility hears
    // only of real changes.
    const bool changed = drawing != m_isDrawing;
    m_isDrawing = drawing;
    if (animated)
        m_knob->animateTo(drawing ? 1 : 0, Animation::spring(0.24, 0.8));
    else
        m_knob->setValue(drawing ? 1 : 0);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, valueText());
        QAccessible::updateAccessibility(&event);
    }
}

void TalkModeSwitch::mousePressEvent(QMouseEvent *event)
{
    // Accepting only the left button makes the release arrive here; presses of other buttons pass
    // on to the parent.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TalkModeSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The right half asks for drawing: with a width of 88, x = 44 and above gives true.
    Q_EMIT modeRequested(event->position().x() >= switchWidth / 2);
}

void TalkModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The track: inset 7 above and below, its outline kept inside the widget.
    const QRectF track(0.6, 7, switchWidth - 1.2, switchHeight - 14);
    const QPainterPath trackPath = Theme::continuousRoundedRect(track, 13);
    painter.fillPath(trackPath, Theme::paper());
    QPen trackPen(Theme::inkSoft(), 1.2);
    trackPen.setMiterLimit(10);
    painter.strokePath(trackPath, trackPen);

    const double p = m_knob->value();
    const qreal labelWidth = (switchWidth - 4) / 2; // 42
    // With labelWidth 42, the knob's left edge runs from 2 at p = 0 to 44 at p = 1, so it exactly
    // covers one label half.
    const QRectF knob(2 + p * labelWidth, (switchHeight - 22) / 2, labelWidth, 22);
    painter.fillPath(Theme::continuousRoundedRect(knob, 11), Theme::ink());

    painter.setFont(Theme::font(11, QFont::Medium));
    // The label under the knob is drawn in paper on the ink knob; the other is drawn in ink on the
    // paper track, and the two colours swap as p goes from 0 to 1.
    painter.setPen(mix(Theme::paper(), Theme::ink(), p));
    painter.drawText(QRectF(2, 0, labelWidth, switchHeight), Qt::AlignCenter, QStringLiteral("글"));
    painter.setPen(mix(Theme::ink(), Theme::paper(), p));
    painter.drawText(QRectF(2 + labelWidth, 0, labelWidth, switchHeight), Qt::AlignCenter, QStringLiteral("그림"));
}
