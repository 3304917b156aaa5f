/*
 * Paints a button by handing its painter and itself to the host's function, then draws the style's
 * focus frame 2 px inside the edge while the button has focus.
 */
#include "Views/Controls/PaintedButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

PaintedButton::PaintedButton(const QString &text, Paint paint, QWidget *parent)
    : QAbstractButton(parent)
    , m_paint(std::move(paint))
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
}

void PaintedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // An empty paint function leaves the button blank except for that frame.
    if (m_paint)
        m_paint(painter, *this);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
