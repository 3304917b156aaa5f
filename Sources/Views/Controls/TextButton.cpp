/*
 * Draws a chromeless text button in a settable colour and alignment, sizing itself to the text's
 * advance and line height plus margins.
 */
#include "Views/Controls/TextButton.h"

#include "Render/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextButton::TextButton(const QString &text, const QFont &font, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(Theme::inkSoft())
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TextButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TextButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void TextButton::setMargins(int horizontal, int vertical)
{
    m_horizontalMargin = horizontal;
    m_verticalMargin = vertical;
    // Margins change only the size hint, so the layout is told rather than a repaint asked for.
    updateGeometry();
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // E.g. text advancing 40.2 with a line height of 17.5 and default margins gives (41 + 4) × (18
    // + 6) = 45 × 24.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + m_horizontalMargin,
                 int(std::ceil(metrics.height())) + m_verticalMargin);
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(m_color);
    painter.drawText(rect(), int(m_alignment), text());
}
