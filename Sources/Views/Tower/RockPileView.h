#pragma once

// One week's wishes drawn as a heap of small rocks, every place, lean and
// height from the seat model. The tower screen owns what the pile shows
// (selection, the rock being broken, the rock just dropped) and sets it here;
// the pile owns only its motion: the drop of a new rock, the wobble after a
// tap on a breaking rock, the burst, and the moves the tower asks for with
// an animation (selection, vanishing, rocks sliding into a gap, rocks
// appearing and disappearing).
//
// Each rock is a cached sprite (rock, shading, lean and shadow baked in), so
// a frame is a series of blits; animated scales and angles are painter
// transforms over those sprites, and rocks outside the painted area are
// skipped. The sprites a frame lacks are made side by side before it paints.

#include "Models.h"
#include "PileTransition.h"
#include "Render/Animation.h"
#include "Render/PileSprite.h"

#include <QHash>
#include <QImage>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class AnimatedValue;

class RockPileView : public QWidget {
    Q_OBJECT
public:
    // How one rock is drawn right now.
    using Placement = PilePlacement;

    // How far a dropped rock falls into its seat.
    static constexpr qreal dropHeight = 90;
    // The tap area: the circle inscribed in a rock's square, scaled by this.
    static constexpr qreal tapScale = 0.72;

    explicit RockPileView(QWidget *parent = nullptr);
    ~RockPileView() override;

    // The displayed week's wishes; list index = place in the pile. With an
    // animation, rocks that change seat move along it, new rocks grow from
    // nothing and fade in, and removed rocks shrink to nothing and fade out;
    // without one, the pile simply changes.
    void setWishes(const QList<Wish> &wishes, std::optional<Animation> animation = std::nullopt);
    const QList<Wish> &wishes() const { return m_wishes; }
    // The look of wishes that stored none.
    void setAppearance(const RockAppearance &appearance);

    // The opened rock: lifted 6 pt, scaled 1.14, face shown, drawn on top.
    void setSelectedID(std::optional<QUuid> id, std::optional<Animation> animation = std::nullopt);
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    // The rock shrinking to 0.4 and fading out after its burst.
    void setVanishingID(std::optional<QUuid> id, std::optional<Animation> animation = std::nullopt);
    std::optional<QUuid> vanishingID() const { return m_vanishingID; }
    // The rock being broken, its taps so far and whether it bursts. Every
    // change of the stage to 1 or more starts the wobble (three shakes,
    // ease-out 0.35 s); the start of a burst flies the shards out
    // (ease-out 0.55 s).
    void setBreaking(std::optional<QUuid> id, int crackStage, bool isShattering);
    std::optional<QUuid> breakingID() const { return m_breakingID; }
    int crackStage() const { return m_crackStage; }
    bool isShattering() const { return m_isShattering; }
    // The rock that has just been added. Set it before the pile is first
    // shown (or rendered): it then starts 90 pt above its seat and, 0.08 s
    // later, falls in on a spring (0.5 s, damping 0.55). A pile first shown
    // without one never drops a rock.
    void setDropID(std::optional<QUuid> id);
    std::optional<QUuid> dropID() const { return m_dropID; }
    // How far the dropped rock is still above its seat.
    qreal remainingFall() const;

    // Animation phases (0…1), for tests and previews.
    qreal shakePhase() const;
    qreal burstProgress() const;
    // Freezes the burst at a progress and never animates it (previews).
    void setBurstPreviewProgress(std::optional<qreal> progress);
    // Tests and previews: switch the frame timers off and drive time by
    // hand, or jump every running motion to its end.
    void setFrameTimersEnabled(bool enabled);
    void step(double seconds);
    void finishAnimations();
    bool isAnimating() const;

    // The pile's height for its wishes (the widget adds its contents
    // margins around it, the pile sits on the bottom margin).
    qreal pileHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The rock at `index` as drawn now.
    Placement placement(int index) const;
    // The rock whose tap area holds `point` (widget coordinates), topmost
    // first; invisible rocks are never hit.
    std::optional<int> rockAt(const QPointF &point) const;
    // The centre of a rock in widget coordinates.
    QPointF rockCenter(int index) const;

    // Paints the pile with its bottom edge on `bottomCentre`, skipping rocks
    // outside the painter's clip when it has one.
    void paintPile(QPainter &painter, const QPointF &bottomCentre) const;

Q_SIGNALS:
    // A single tap on a rock's tap area.
    void tapped(const Wish &wish);
    // A single tap anywhere else in the widget.
    void backgroundTapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void appear();
    RockAppearance lookOf(const Wish &wish) const;
    QPointF bottomCentre() const;
    Placement displayed(int index, qreal *spriteLean = nullptr, qreal *presence = nullptr) const;
    qreal selectedness(const QUuid &id) const;
    qreal vanishness(const QUuid &id) const;
    // One rock as a frame draws it: where, and its sprite when any of it
    // shows.
    struct Drawn {
        const Wish *wish = nullptr;
        Placement placement;
        qreal spriteLean = 0;
        qreal presence = 1;
        std::optional<PileSprite> sprite;
        QImage image;
    };
    void paintRocks(QPainter &painter, const QPointF &bottom, const QRectF &visible) const;
    // The sprite a rock is drawn with, when any of it can show in `visible`.
    std::optional<PileSprite> spriteOf(const Drawn &rock, const QPointF &bottom, qreal dpr,
                                       const QRectF &visible) const;
    void paintRock(QPainter &painter, const QPointF &bottom, const Drawn &rock, const QRectF &visible) const;
    QImage crackImage(const Wish &wish, const Placement &p, qreal spriteLean, qreal density) const;
    QList<AnimatedValue *> motions() const;

    QList<Wish> m_wishes;
    QList<PileSeat> m_seats;
    RockAppearance m_appearance;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_breakingID;
    std::optional<QUuid> m_vanishingID;
    std::optional<QUuid> m_dropID;
    int m_crackStage = 0;
    bool m_isShattering = false;
    bool m_wasShown = false;
    std::optional<qreal> m_burstPreview;

    // Shared progress of the last change of each kind (1 = at rest) and
    // where each rock it moves started.
    AnimatedValue *m_selection;
    QHash<QUuid, qreal> m_selectionFrom;
    AnimatedValue *m_vanish;
    QHash<QUuid, qreal> m_vanishFrom;
    AnimatedValue *m_layout;
    PileTransition m_transition;

    AnimatedValue *m_landed; // 0 → 1 as the dropped rock reaches its seat
    AnimatedValue *m_shake;
    AnimatedValue *m_burst;

    std::optional<QUuid> m_pressedRock;
    bool m_pressedBackground = false;

    // The breaking rock's cracks, clipped to its silhouette; one at a time.
    mutable QByteArray m_crackKey;
    mutable QImage m_crackImage;
};
