#pragma once

#include <QAbstractButton>

// A tab of the home screen's header: the title in a sketch frame, ink on
// paper, or paper on ink when selected.
class SegmentButton : public QAbstractButton {
public:
    explicit SegmentButton(const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};
