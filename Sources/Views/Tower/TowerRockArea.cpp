/*
 * Keeps a content widget inside a clipped area and scrolls it by moving it up by an offset held
 * between zero and the content's overflow. `arrange` resizes both, then either jumps to the
 * anchored edge or keeps the old offset from the top or the old distance from the bottom.
 */
#include "Views/Tower/TowerRockArea.h"

#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TowerRockArea::TowerRockArea(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    m_content->setParent(this);
}

int TowerRockArea::maximumOffset() const
{
    return std::max(0, m_content->height() - height());
}

void TowerRockArea::setOffset(int offset)
{
    m_offset = std::clamp(offset, 0, maximumOffset());
    m_content->move(0, -m_offset);
}

void TowerRockArea::arrange(const QRect &geometry, int contentHeight, bool anchorTop, bool jump)
{
    // Taken before the resize so the distance from the bottom can be restored. For example,
    // content 1000, area 400 and offset 500 leave 100 below.
    const int fromBottom = m_content->height() - height() - m_offset;
    setGeometry(geometry);
    m_content->resize(geometry.width(), std::max(contentHeight, geometry.height()));
    if (jump)
        setOffset(anchorTop ? 0 : maximumOffset());
    else
        setOffset(anchorTop ? m_offset : maximumOffset() - fromBottom);
}

void TowerRockArea::wheelEvent(QWheelEvent *event)
{
    // Wheel notches report 120 angle units each and scroll 48 pixels. Trackpads give pixel deltas
    // directly. A positive delta lowers the offset.
    const qreal delta = event->pixelDelta().isNull() ? event->angleDelta().y() / 120.0 * 48 : event->pixelDelta().y();
    setOffset(int(std::lround(m_offset - delta)));
    event->accept();
}
