#pragma once

#include "TowerWeek.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The tower's list of weeks under the week picker: at most four rows show,
// the rest scroll with the wheel.
class WeekDropdown : public QWidget {
public:
    static constexpr qreal listWidth = 160;
    static constexpr qreal rowHeight = 32;

    explicit WeekDropdown(QWidget *parent = nullptr);

    // Called with the index of the entry the user picked.
    std::function<void(int)> onPick;

    void setEntries(const QList<TowerWeekEntry> &entries, const TowerWeek &displayed);

    const QList<QAbstractButton *> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    qreal listHeight() const;
    int maximumOffset() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void arrange();

    QWidget *m_viewport;
    QWidget *m_list;
    QList<QAbstractButton *> m_rows;
    int m_offset = 0;
};
