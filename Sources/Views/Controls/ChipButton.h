#pragma once

#include "Render/Chevron.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

// A small chip: a label (and a chevron) on a rounded rectangle of corner
// radius 10, stroked in ink.
class ChipButton : public QAbstractButton {
public:
    explicit ChipButton(QWidget *parent = nullptr);

    void setLook(const QString &text, std::optional<Chevron::Direction> chevron, const QColor &fill,
                 const QColor &textColor);
    void setOpacity(qreal opacity);
    const QColor &fill() const { return m_fill; }
    const QColor &textColor() const { return m_textColor; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Chevron::Direction> m_chevron;
    QColor m_fill;
    QColor m_textColor;
    qreal m_opacity = 1;
};
