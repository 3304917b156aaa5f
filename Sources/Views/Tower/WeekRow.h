#pragma once

#include "TowerWeek.h"

#include <QAbstractButton>

// One week in the tower's week list: a check mark beside the displayed week,
// the week's title, and the count of its rocks.
class WeekRow : public QAbstractButton {
public:
    WeekRow(const TowerWeekEntry &entry, bool isDisplayed, QWidget *parent = nullptr);

    bool isDisplayed() const { return m_isDisplayed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_isDisplayed;
    QString m_count;
};
