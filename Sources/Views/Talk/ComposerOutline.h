#pragma once

#include <QWidget>

// The composer's outline, over everything inside it.
class ComposerOutline : public QWidget {
public:
    explicit ComposerOutline(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
