/*
 * Paints the composer's paper background in the widget's rect inset by frameMargin. While
 * showsHint is set, it also draws the hint at the text's leading and top insets. hint and
 * showsHint are plain fields read only in paintEvent, so a change shows at the next repaint.
 */
#include "Views/Talk/ComposerFrame.h"

#include "Render/Theme.h"
#include "Views/Talk/ComposerLayout.h"

#include <QPainter>

using namespace ComposerLayout;

ComposerFrame::ComposerFrame(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

QRectF ComposerFrame::frameRect() const
{
    // For example, a 300 × 60 widget gives a frame at (2, 2) that is 296 × 56.
    return QRectF(rect()).adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin);
}

void ComposerFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF frame = frameRect();
    Theme::paintSketchBackground(painter, frame, corner, Theme::paper());
    if (showsHint) {
        painter.setFont(Theme::placeholder());
        painter.setPen(Theme::inkSoft());
        painter.drawText(QRectF(frame.left() + textInsetLeading, frame.top() + textVerticalPadding,
                                frame.width() - textInsetLeading, frame.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, hint);
    }
}
