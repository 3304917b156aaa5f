#pragma once

// Drawing any rock: a stock rock is a stack of bitmaps, a custom rock is the
// user's outline filled with the colour's body and stroked in ink, with the
// eyes on top; both get the expression's mouth. A seed can mirror and tilt
// the rock so a pile does not look stamped.
//
// Rendering a rock is costly (image scaling, path filling); painting it is a
// blit of a cached sprite, so a frame with hundreds of rocks stays cheap.

#include "Models.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>

class QPainter;

// The user's outline in the largest square of `frame`, filled and stroked
// (showsBody) and with the eyes (showsFace).
struct CustomRockView {
    CustomRockShape shape;
    RockColor color = RockColor::original;
    bool showsBody = true;
    bool showsFace = true;

    void paint(QPainter &painter, const QRectF &frame) const;
};

// The eyes image filling its frame (aspect kept).
struct CustomRockFace {
    void paint(QPainter &painter, const QRectF &frame) const;
};

// The mouth image filling its frame; nothing for `none`.
struct RockMouth {
    RockExpression expression = RockExpression::none;
    RockColor color = RockColor::original;

    void paint(QPainter &painter, const QRectF &frame) const;
};

struct RockImage {
    qreal size = 92;
    RockAppearance appearance;
    double seed = 0.5;
    bool vary = false;
    bool showsFace = true;

    // Mirrored when varied and seed < 0.5.
    bool isMirrored() const { return vary && seed < 0.5; }
    // Degrees, clockwise on screen: (seed − 0.5) × 14 when varied.
    qreal tilt() const { return vary ? (seed - 0.5) * 14 : 0; }

    // Draws the rock in the size × size square centred at `center`, turned by
    // a further `extraRotation` degrees (clockwise), from the sprite cache.
    void paint(QPainter &painter, const QPointF &center, qreal extraRotation = 0) const;
    // Draws without the cache, directly in `square` (size × size).
    void paintDirect(QPainter &painter, const QRectF &square, qreal extraRotation = 0) const;

    // The rock alone, unrotated but with its variation, as a size × size
    // image at a device pixel ratio.
    QImage render(qreal devicePixelRatio) const;
    // The rock turned by its tilt and `extraRotation` on a square canvas a
    // little larger than the rock (room for the rotation), centred on the
    // rock's centre. Not cached: for composing other sprites.
    QImage renderSprite(qreal devicePixelRatio, qreal extraRotation = 0) const;
    // The same, cached and trimmed to its visible pixels (see
    // RockSpriteCache::trimmed).
    QImage sprite(qreal devicePixelRatio, qreal extraRotation = 0) const;
    // The pixel density of what `painter` really paints into: while a widget
    // is rendered into an image, painter.device() is the widget, not the
    // image the pixels go to.
    static qreal deviceScale(const QPainter &painter);

    // The side of the sprite's canvas in points.
    qreal spriteSide() const;
    // What identifies the sprite: look, size, final angle (to a quarter
    // degree), mirroring, face and pixel density.
    QByteArray spriteKey(qreal devicePixelRatio, qreal extraRotation = 0) const;
};

// The cache behind RockImage::sprite, shared by every rock drawn; bounded by
// memory, least recently used sprites go first. Safe to use from any thread.
namespace RockSpriteCache {
std::optional<QImage> find(const QByteArray &key);
QImage insert(const QByteArray &key, QImage image);
// A sprite cut to its visible pixels; QImage::offset() keeps where the cut
// starts (in pixels), so blits stay in place and skip the clear margins.
QImage trimmed(const QImage &sprite);
// Draws a trimmed sprite whose full canvas is `canvas` (in points).
void drawTrimmed(QPainter &painter, const QRectF &canvas, const QImage &sprite);
void clear();
qsizetype count();
qsizetype bytes();
qsizetype limitBytes();
} // namespace RockSpriteCache
