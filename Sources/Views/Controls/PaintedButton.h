#pragma once

#include <QAbstractButton>

#include <functional>

// A button that paints itself with a function of the view: text labels,
// Theme looks and opacity all come from the host. It takes focus from the
// keyboard only and draws the focus ring then.
class PaintedButton : public QAbstractButton {
public:
    using Paint = std::function<void(QPainter &, const QAbstractButton &)>;

    PaintedButton(const QString &text, Paint paint, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Paint m_paint;
};
