#pragma once

#include <QAbstractButton>

// The back button of the settings header: a left chevron in a 28 × 28 tap
// area, accessible as "뒤로".
class BackButton : public QAbstractButton {
public:
    explicit BackButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
