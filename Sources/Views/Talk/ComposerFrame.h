#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

// The composer's frame: the paper background and the hint, behind the
// field or the pad.
class ComposerFrame : public QWidget {
public:
    explicit ComposerFrame(QWidget *parent);

    QRectF frameRect() const;

    QString hint;
    bool showsHint = true;

protected:
    void paintEvent(QPaintEvent *event) override;
};
