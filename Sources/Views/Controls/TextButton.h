#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A text without chrome that acts as a button: the footer's links, the
// composer's "지우기". Its size is the text's plus a margin; the host picks
// the font, the colour and how the text sits in it. Takes the focus from
// the keyboard unless the host says otherwise.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString &text, const QFont &font, QWidget *parent = nullptr);

    // Theme::inkSoft() until set.
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // Left and vertically centred until set.
    void setAlignment(Qt::Alignment alignment);
    // Added to the text's width and height in sizeHint(): 4 × 6 until set.
    void setMargins(int horizontal, int vertical);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignVCenter | Qt::AlignLeft;
    int m_horizontalMargin = 4;
    int m_verticalMargin = 6;
};
