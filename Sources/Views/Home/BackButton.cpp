/*
 * A 28 by 28 back button, reachable by Tab, that paints a left chevron of size 10 centred in its
 * square.
 */
#include "Views/Home/BackButton.h"

#include "Render/Chevron.h"

#include <QPainter>

BackButton::BackButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(28, 28);
    setAccessibleName(QStringLiteral("뒤로"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Chevron chevron(Chevron::Direction::left, 10);
    const QSizeF size = chevron.size();
    chevron.paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2));
}
