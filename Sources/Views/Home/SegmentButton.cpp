/*
 * Draws a header tab as a sketch-framed label whose frame and text colours cross between paper and
 * ink as a 0–1 selection value moves. setSelected stores the flag and either animates the value or
 * jumps it. Every value change triggers a repaint, and paintEvent mixes both colours from the
 * current value.
 */
#include "Views/Home/SegmentButton.h"

#include "Render/Animation.h"
#include "Render/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SegmentButton::SegmentButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    m_selection = new AnimatedValue(0, this);
    connect(m_selection, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void SegmentButton::setSelected(bool selected, bool animated)
{
    // Repeated calls are ignored, so a running animation is not restarted.
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (animated)
        m_selection->animateTo(selected ? 1 : 0, Animation::easeInOut(0.2));
    else
        m_selection->setValue(selected ? 1 : 0);
    update();
}

QSize SegmentButton::sizeHint() const
{
    // Sized from the bold 14 font: text advance plus 28 wide and line height plus 16 high, rounded
    // up.
    const QFontMetricsF metrics(Theme::font(14, QFont::Bold));
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 28)), int(std::ceil(metrics.height() + 16)));
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on the edge: keep all of it inside.
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    const qreal selection = m_selection->value();
    // As selection goes from 0 to 1 the frame colour moves from paper to ink while the text moves
    // from ink to paper, so the text stays readable at either end.
    Theme::paintSketch(painter, frame, 16, Theme::mix(Theme::paper(), Theme::ink(), selection), 1.5);
    painter.setFont(Theme::font(14, QFont::Bold));
    painter.setPen(Theme::mix(Theme::ink(), Theme::paper(), selection));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
