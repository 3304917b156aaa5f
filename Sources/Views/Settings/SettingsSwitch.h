#pragma once

#include <QAbstractButton>

class AnimatedValue;

// A toggle drawn as a switch (38 × 22): a capsule in the accent colour when
// on, a light grey one when off, with a white knob that slides across.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget *parent = nullptr);

    // The knob's place: 0 off, 1 on.
    double knobPosition() const;

    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;

private:
    AnimatedValue *m_knob = nullptr;
};
