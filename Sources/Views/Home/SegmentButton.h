#pragma once

#include <QAbstractButton>

class AnimatedValue;

// A tab of the home screen's header: the title in a sketch frame, ink on
// paper, or paper on ink when selected.
class SegmentButton : public QAbstractButton {
public:
    explicit SegmentButton(const QString &title, QWidget *parent = nullptr);

    // Animated: the colours cross over with a 0.2 s ease-in-out.
    void setSelected(bool selected, bool animated = true);
    bool isSelected() const { return m_selected; }
    // 0 → 1 as the tab turns selected.
    AnimatedValue *selection() const { return m_selection; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
    AnimatedValue *m_selection = nullptr;
};
