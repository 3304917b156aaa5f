#pragma once

// One week's wishes drawn as a heap of small rocks, every place, lean and
// height from the seat model. The tower screen owns what the pile shows
// (selection, the rock being broken, the rock just dropped) and sets it here.
// Each rock is a cached sprite (rock, shading, lean and shadow baked in), so
// a frame is a series of blits.

#include "Models.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class RockPileView : public QWidget {
    Q_OBJECT
public:
    // Where and how one rock is drawn; y grows downward from the pile's top.
    struct Placement {
        QPointF center; // relative to the pile's bottom centre, y up
        qreal size = 0;
        qreal lean = 0; // degrees, clockwise
        qreal scale = 1;
        qreal opacity = 1;
        bool showsFace = false;
        int z = 0;
    };

    explicit RockPileView(QWidget *parent = nullptr);

    void setWishes(const QList<Wish> &wishes);
    const QList<Wish> &wishes() const { return m_wishes; }
    void setAppearance(const RockAppearance &appearance);
    void setSelectedID(std::optional<QUuid> id);
    void setBreaking(std::optional<QUuid> id, int crackStage, bool isShattering);
    void setVanishingID(std::optional<QUuid> id);
    // The rock that falls into place, and how far it still has to fall (pt).
    void setDrop(std::optional<QUuid> id, qreal remainingFall);
    // The breaking rock's wobble phase (0…1) and the burst's progress (0…1).
    void setShakePhase(qreal phase);
    void setBurstProgress(qreal progress);

    // The pile's height for its wishes.
    qreal pileHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    Placement placement(int index) const;
    // The rock whose tap area (its inscribed circle scaled by 0.72) holds
    // `point`, topmost first.
    std::optional<int> rockAt(const QPointF &point) const;
    // The centre of a rock in widget coordinates.
    QPointF rockCenter(int index) const;

    // Paints the pile with its bottom edge on `bottomCentre`.
    void paintPile(QPainter &painter, const QPointF &bottomCentre) const;

Q_SIGNALS:
    void tapped(const Wish &wish);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    RockAppearance lookOf(const Wish &wish) const;
    QPointF bottomCentre() const;

    QList<Wish> m_wishes;
    RockAppearance m_appearance;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_breakingID;
    std::optional<QUuid> m_vanishingID;
    std::optional<QUuid> m_dropID;
    qreal m_remainingFall = 0;
    int m_crackStage = 0;
    bool m_isShattering = false;
    qreal m_shakePhase = 0;
    qreal m_burstProgress = 0;
};
