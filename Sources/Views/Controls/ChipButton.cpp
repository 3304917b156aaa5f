/*
 * Draws a button as a rounded, ink-stroked chip holding its text and an optional chevron, sized by
 * sizeHint and painted at a settable opacity; setLook changes all of its content at once.
 */
#include "Views/Controls/ChipButton.h"

#include "Render/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

ChipButton::ChipButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(Theme::paper())
    , m_textColor(Theme::inkSoft())
{
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a click does not take focus.
    setFocusPolicy(Qt::TabFocus);
}

void ChipButton::setLook(const QString &text, std::optional<Chevron::Direction> chevron, const QColor &fill,
                         const QColor &textColor)
{
    setText(text);
    setAccessibleName(text);
    m_chevron = chevron;
    m_fill = fill;
    m_textColor = textColor;
    // updateGeometry lets layouts ask for the new hint; adjustSize resizes the chip to it.
    updateGeometry();
    adjustSize();
    update();
}

void ChipButton::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize ChipButton::sizeHint() const
{
    const QFontMetricsF metrics(Theme::chip());
    qreal width = metrics.horizontalAdvance(text());
    qreal height = metrics.height();
    if (m_chevron) {
        const Chevron chevron(*m_chevron, 7);
        width += 4 + chevron.size().width();
        height = std::max(height, chevron.size().height());
    }
    // 8 pt padding on each side and 5 above and below: text 40.3 by 15.2 gives 57 by 26.
    return QSize(int(std::ceil(width + 16)), int(std::ceil(height + 10)));
}

void ChipButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    // Inset by half the 1.2 pen so the stroke is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    const QPainterPath shape = Theme::continuousRoundedRect(box, 10);
    painter.fillPath(shape, m_fill);
    QPen pen(Theme::ink(), 1.2);
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);

    const QFontMetricsF metrics(Theme::chip());
    const qreal textWidth = metrics.horizontalAdvance(text());
    painter.setFont(Theme::chip());
    painter.setPen(m_textColor);
    // x = 8 matches the left padding in sizeHint; the chevron follows 4 pt after the text.
    const QRectF label(8, 0, textWidth + 1, height());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_chevron) {
        const Chevron chevron(*m_chevron, 7);
        chevron.paint(painter, QPointF(8 + textWidth + 4, (height() - chevron.size().height()) / 2), m_textColor);
    }
}
