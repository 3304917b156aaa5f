/*
 * Paints the opened wish on a sketch-framed card at the set opacity. A drawing goes through
 * DrawingWishRenderer inside 14/12 margins. Text goes through a QTextLayout, drawn raised by the
 * scroll offset. setWish resets the offset and the cached layout only for a different id or text.
 * layOut rebuilds lines only when the usable width changed, and wheelEvent scrolls the text within
 * its laid-out height.
 */
#include "Views/Tower/WishCard.h"

#include "Render/DrawingWishRenderer.h"
#include "Render/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

WishCard::WishCard(QWidget *parent)
    : QWidget(parent)
{
}

void WishCard::setWish(const Wish &wish)
{
    // The same id and text keep the scroll position and layout, so sending the wish again does not
    // jump to the top.
    if (m_wish && m_wish->id == wish.id && m_wish->text == wish.text)
        return;
    m_wish = wish;
    m_offset = 0;
    // −1 never matches a real width (at least 1), which forces the next layOut.
    m_laidOutWidth = -1;
    update();
}

void WishCard::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void WishCard::paintEvent(QPaintEvent *)
{
    if (!m_wish)
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    Theme::paintSketchBackground(painter, frame, 18, Theme::paper());
    painter.save();
    // The clip keeps scrolled text and the drawing inside the rounded corners.
    painter.setClipPath(Theme::continuousRoundedRect(frame, 18));
    if (m_wish->drawingStrokes) {
        DrawingWishRenderer{*m_wish->drawingStrokes, true}.paint(painter, QRectF(rect()).adjusted(14, 12, -14, -12));
    } else {
        layOut();
        painter.setPen(Theme::ink());
        m_layout.draw(&painter, QPointF(14, 12 - m_offset));
    }
    painter.restore();
    Theme::paintSketchOutline(painter, frame, 18, 1.5);
}

void WishCard::wheelEvent(QWheelEvent *event)
{
    // An empty card or a drawing does not scroll; the wheel goes to the default handling.
    if (!m_wish || m_wish->drawingStrokes)
        return QWidget::wheelEvent(event);
    layOut();
    // The room is the text's height plus the 12 + 12 margins, over the card's height. 120 of text
    // on a 90-high card gives 54.
    const qreal room = std::max(0.0, m_layout.boundingRect().height() + 24 - height());
    const qreal delta = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * 22 : event->pixelDelta().y();
    m_offset = std::clamp(m_offset - delta, 0.0, room);
    update();
    event->accept();
}

void WishCard::layOut()
{
    // 14 margin on each side; at least 1 so a very narrow card still lays out.
    const qreal width = std::max(1, this->width() - 28);
    if (width == m_laidOutWidth)
        return;
    m_laidOutWidth = width;
    m_layout.clearLayout();
    m_layout.setText(m_wish->text);
    m_layout.setFont(Theme::font(15, QFont::Medium));
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    const qreal leading = QFontMetricsF(m_layout.font()).leading();
    qreal y = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // The font's leading is added between lines.
        y += line.height() + leading;
    }
    m_layout.endLayout();
}
