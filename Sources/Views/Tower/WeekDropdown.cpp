/*
 * Shows the week list as WeekRow buttons inside a clipped viewport, on an inner list widget that
 * slides up by the scroll offset, and reports a pick through onPick with the row's index.
 * setEntries replaces every row and resets the offset. listHeight and maximumOffset size the frame
 * to at most four rows. arrange places the viewport, list and rows after each resize, rebuild or
 * wheel step.
 */
#include "Views/Tower/WeekDropdown.h"

#include "Render/Theme.h"
#include "Views/Tower/WeekRow.h"

#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

WeekDropdown::WeekDropdown(QWidget *parent)
    : QWidget(parent)
    , m_viewport(new QWidget(this))
    , m_list(new QWidget(m_viewport))
{
}

void WeekDropdown::setEntries(const QList<TowerWeekEntry> &entries, const TowerWeek &displayed)
{
    // A row may be the sender of the click that brought us here: the old
    // rows go later, never under it.
    for (QAbstractButton *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (int i = 0; i < entries.size(); ++i) {
        auto *row = new WeekRow(entries[i], entries[i].week == displayed, m_list);
        row->setObjectName(QStringLiteral("weekRow"));
        // `i` is the entry's index in the list given to setEntries, so onPick indexes that same
        // list.
        connect(row, &QAbstractButton::clicked, this, [this, i] {
            if (onPick)
                onPick(i);
        });
        row->show();
        m_rows.append(row);
    }
    // A new list always starts scrolled to the top.
    m_offset = 0;
    resize(int(listWidth), int(listHeight()));
    arrange();
}

qreal WeekDropdown::listHeight() const
{
    // Up to four rows plus 8 of padding (4 above, 4 below): 3 entries give 104, and 10 entries
    // give 136.
    return std::min(count(), 4) * rowHeight + 8;
}

int WeekDropdown::maximumOffset() const
{
    // The full list's height less the visible height. With 10 rows that is 328 − 136 = 192, and
    // with four rows or fewer it is 0.
    return std::max(0, int(count() * rowHeight + 8 - listHeight()));
}

void WeekDropdown::resizeEvent(QResizeEvent *)
{
    arrange();
}

void WeekDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
    const QPainterPath shape = Theme::continuousRoundedRect(frame, 14);
    painter.fillPath(shape, Theme::paper());
    QPen pen(Theme::ink(), 1.4);
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);
}

void WeekDropdown::wheelEvent(QWheelEvent *event)
{
    // A wheel without pixel deltas scrolls one row (32) per notch of 120.
    const qreal delta =
        event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * rowHeight : event->pixelDelta().y();
    m_offset = std::clamp(int(std::lround(m_offset - delta)), 0, maximumOffset());
    arrange();
    event->accept();
}

void WeekDropdown::arrange()
{
    // Inside the outline, so rows never cover it.
    constexpr int inset = 2;
    m_viewport->setGeometry(inset, inset, width() - 2 * inset, height() - 2 * inset);
    // The list is also raised by the inset, so its top sits at −m_offset in the dropdown's
    // coordinates. At offset 0 the first row, placed 4 into the list, lands 4 from the dropdown's
    // top edge.
    m_list->setGeometry(0, -m_offset - inset, m_viewport->width(), int(count() * rowHeight + 8));
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setGeometry(0, int(4 + i * rowHeight), m_list->width(), int(rowHeight));
}
