#pragma once

#include <QAbstractButton>

class AnimatedValue;

// The 28 × 28 submit button: an up arrow in paper on an ink sketch frame.
// It comes and goes by scaling from 0.6 with a fade (spring 0.3 / 0.72);
// while gone or going it takes no clicks. Accessible name "속닥이기".
class WishSubmitButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit WishSubmitButton(QWidget *parent = nullptr);

    void setPresent(bool present, bool animated = true);
    bool isPresent() const { return m_isPresent; }
    // 0 (gone) … 1 (fully shown); the spring may overshoot.
    double presence() const;

    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    AnimatedValue *m_presence = nullptr;
    bool m_isPresent = false;
};
