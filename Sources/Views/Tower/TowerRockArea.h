#pragma once

#include <QRect>
#include <QWidget>

// The scrolling area that holds the pile: the content hangs from a vertical
// offset, scrolled by the wheel, with no indicators. Size changes keep the
// anchored edge (top or bottom) where it is.
class TowerRockArea : public QWidget {
    Q_OBJECT
public:
    explicit TowerRockArea(QWidget *content, QWidget *parent = nullptr);

    // Places the area and sizes its content. With `jump` the offset goes to
    // the anchored edge; otherwise the distance to that edge is kept.
    void arrange(const QRect &geometry, int contentHeight, bool anchorTop, bool jump);

    int offset() const { return m_offset; }
    int maximumOffset() const;
    void setOffset(int offset);

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    QWidget *m_content;
    int m_offset = 0;
};
