#include "Views/Home/SegmentButton.h"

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
}

void SegmentButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize SegmentButton::sizeHint() const
{
    const QFontMetricsF metrics(Theme::font(14, QFont::Bold));
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 28)), int(std::ceil(metrics.height() + 16)));
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is centred on the edge: keep all of it inside.
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    Theme::paintSketch(painter, frame, 16, m_selected ? Theme::ink() : Theme::paper(), 1.5);
    painter.setFont(Theme::font(14, QFont::Bold));
    painter.setPen(m_selected ? Theme::paper() : Theme::ink());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
