#pragma once

#include "Models.h"

#include <QTextLayout>
#include <QWidget>

#include <optional>

// The tower's opened rock: its wish in a sketch frame, the drawing fitted,
// or the text wrapping freely and scrolled by the wheel when it is taller
// than the card.
class WishCard : public QWidget {
public:
    explicit WishCard(QWidget *parent = nullptr);

    void setWish(const Wish &wish);
    void setOpacity(qreal opacity);
    QString text() const { return m_wish ? m_wish->text : QString(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void layOut();

    std::optional<Wish> m_wish;
    QTextLayout m_layout;
    qreal m_laidOutWidth = -1;
    qreal m_offset = 0;
    qreal m_opacity = 1;
};
