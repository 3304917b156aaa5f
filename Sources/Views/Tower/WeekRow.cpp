/*
 * Paints one week of the dropdown as a button. The check mark for the displayed week sits at x 10,
 * the title from the week's label starts at 29, and the "돌 N" count is right-aligned 10 from the
 * right edge. The title is elided into whatever room the count leaves, and title and count
 * together form the accessible name.
 */
#include "Views/Tower/WeekRow.h"

#include "Clock.h"
#include "Render/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// The check mark beside the displayed week.
void paintWeekCheckmark(QPainter &painter, const QPointF &topLeft)
{
    QPainterPath path(topLeft + QPointF(1.5, 5.6));
    path.lineTo(topLeft + QPointF(4.2, 8.2));
    path.lineTo(topLeft + QPointF(9.4, 1.4));
    QPen pen(Theme::ink(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(path, pen);
}

} // namespace

WeekRow::WeekRow(const TowerWeekEntry &entry, bool isDisplayed, QWidget *parent)
    : QAbstractButton(parent)
    , m_isDisplayed(isDisplayed)
    , m_count(QStringLiteral("돌 ") + QString::number(entry.wishes.size()))
{
    // The label is taken once, against the time of construction.
    setText(entry.week.label(Clock::now()));
    setAccessibleName(text() + QLatin1Char(' ') + m_count);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void WeekRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const qreal middle = height() / 2.0;
    qreal x = 10;
    if (m_isDisplayed)
        paintWeekCheckmark(painter, QPointF(x, middle - 5));
    // The title column starts at 29 whether or not the mark is drawn, so all titles line up: 10 +
    // the mark's 11 + a gap of 8.
    x += 11 + 8;

    const QFont countFont = Theme::font(12, QFont::Medium);
    const qreal countWidth = QFontMetricsF(countFont).horizontalAdvance(m_count);
    painter.setFont(countFont);
    painter.setPen(Theme::inkSoft());
    painter.drawText(QRectF(width() - 10 - countWidth - 1, 0, countWidth + 1, height()),
                     Qt::AlignRight | Qt::AlignVCenter, m_count);

    const QFont titleFont = Theme::font(13, m_isDisplayed ? QFont::Bold : QFont::Medium);
    // This is the gap between the title's start and the count, less 8. For a 156-wide row with a
    // 30-wide count: 156 − 10 − 30 − 8 − 29 = 79.
    const qreal room = width() - 10 - countWidth - 8 - x;
    painter.setFont(titleFont);
    painter.setPen(m_isDisplayed ? Theme::ink() : Theme::inkSoft());
    const QString title = QFontMetricsF(titleFont).elidedText(text(), Qt::ElideRight, room);
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}
