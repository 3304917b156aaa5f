#pragma once

#include <QWidget>

// Invisible: takes the keyboard focus once when it is first shown in a
// window (requestFocus() arms that again) and emits returnPressed() for
// Return and keypad Enter, which it swallows; every other key goes on to
// the parent. Mouse events pass through it to whatever lies beneath or
// above, so it can cover the pad.
class DrawingSubmitKey : public QWidget {
    Q_OBJECT

public:
    explicit DrawingSubmitKey(QWidget *parent = nullptr);

    void requestFocus();
    bool didFocus() const { return m_didFocus; }

Q_SIGNALS:
    void returnPressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void takeFocusIfArmed();

    bool m_didFocus = false;
};
