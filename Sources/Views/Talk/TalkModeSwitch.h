#pragma once

#include <QString>
#include <QWidget>

class AnimatedValue;

// The 88 × 40 two-way switch "글" | "그림". The knob slides between the
// halves (spring 0.24 / 0.8); a click on either half asks for that mode.
// Accessible as one element "입력 방식" whose value is "글" or "그림".
class TalkModeSwitch : public QWidget {
    Q_OBJECT

public:
    explicit TalkModeSwitch(QWidget *parent = nullptr);

    bool isDrawing() const { return m_isDrawing; }
    void setDrawing(bool drawing, bool animated = true);
    // The knob's place: 0 at the left ("글"), 1 at the right ("그림").
    double knobPosition() const;
    // "글" or "그림".
    QString valueText() const;

    QSize sizeHint() const override { return {88, 40}; }

Q_SIGNALS:
    // The user clicked a half; drawing is true for "그림".
    void modeRequested(bool drawing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    AnimatedValue *m_knob = nullptr;
    bool m_isDrawing = false;
};
