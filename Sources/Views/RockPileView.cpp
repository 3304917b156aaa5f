/*
 * Paints a week's wishes as a heap of rock sprites and maps taps back to wishes. The setters only
 * store state set by the owning screen and request a repaint. Each paint or hit test rebuilds
 * every rock's Placement from the RockPile seat model plus that state, so nothing about positions
 * is cached. The paint order and the hit-test order come from the same z values. Each rock's
 * shaded, leaning, shadowed image is built once by pileSprite and then reused from
 * RockSpriteCache.
 */
#include "RockPileView.h"

#include "RockPile.h"
#include "Render/RockBreak.h"
#include "Render/RockView.h"
#include "Render/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A box blur of the alpha channel, three passes, close to a Gaussian.
QImage blurredAlpha(const QImage &image, int radius)
{
    // Only coverage matters for the shadow, so the blur works on an 8-bit alpha copy and the
    // colour is dropped.
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    if (radius <= 0)
        return alpha;
    const int w = alpha.width(), h = alpha.height();
    // One scratch buffer serves both rows and columns, so it is sized for the longer side.
    QList<int> line(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar *row = alpha.scanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = row[x];
            // The window starts centred on the first pixel, with out-of-range indices clamped, so
            // edges repeat their border pixel rather than fading to zero. With radius 3 the window
            // covers 7 pixels.
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += line[std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                row[x] = uchar(sum / (2 * radius + 1));
                // Slides the window one step: the pixel entering at x+radius+1 is added and the
                // one leaving at x−radius is removed, so each pass costs the same whatever the
                // radius.
                sum += line[std::clamp(x + radius + 1, 0, w - 1)] - line[std::clamp(x - radius, 0, w - 1)];
            }
        }
        // The vertical pass reads the already horizontally blurred rows. Three such passes of a
        // box filter approximate a Gaussian.
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[y] = alpha.scanLine(y)[x];
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += line[std::clamp(y, 0, h - 1)];
            for (int y = 0; y < h; ++y) {
                alpha.scanLine(y)[x] = uchar(sum / (2 * radius + 1));
                sum += line[std::clamp(y + radius + 1, 0, h - 1)] - line[std::clamp(y - radius, 0, h - 1)];
            }
        }
    }
    return alpha;
}

// The rock as the pile shows it: shaded from above inside its silhouette,
// leaning, with its soft shadow under it. Made once per look, seat lean and
// pixel density.
QImage pileSprite(const RockImage &rock, qreal lean, qreal dpr)
{
    const QByteArray key = rock.spriteKey(dpr) + "|pile|" + QByteArray::number(qlonglong(std::lround(lean * 4)));
    if (const QImage *found = RockSpriteCache::find(key))
        return *found;

    const qreal side = rock.spriteSide();
    const qreal size = rock.size;
    QImage shaded = rock.renderSprite(dpr);
    {
        QPainter painter(&shaded);
        // SourceAtop paints the gradient only where the rock already has alpha, so the shading
        // stays inside its silhouette.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // The gradient spans the rock's own size square, centred in the larger sprite side, not
        // the whole sprite.
        const QRectF square((side - size) / 2, (side - size) / 2, size, size);
        QLinearGradient gradient(square.topLeft(), square.bottomLeft());
        QColor top = Theme::paper();
        top.setAlphaF(0.28);
        QColor bottom = Theme::ink();
        bottom.setAlphaF(0.1);
        gradient.setColorAt(0, top);
        gradient.setColorAt(0.45, Qt::transparent);
        gradient.setColorAt(1, bottom);
        painter.fillRect(QRectF(0, 0, side, side), gradient);
    }

    QImage leaning(shaded.size(), QImage::Format_ARGB32_Premultiplied);
    leaning.setDevicePixelRatio(dpr);
    leaning.fill(Qt::transparent);
    {
        QPainter painter(&leaning);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(side / 2, side / 2);
        // Rotation is about the sprite centre on a canvas of the same size.
        painter.rotate(std::lround(lean * 4) / 4.0);
        painter.drawImage(QPointF(-side / 2, -side / 2), shaded);
    }

    QImage sprite(leaning.size(), QImage::Format_ARGB32_Premultiplied);
    sprite.setDevicePixelRatio(dpr);
    sprite.fill(Qt::transparent);
    {
        // The blur radius grows with rock size and pixel density. A 40-pt rock at dpr 2 gives 2.8,
        // rounded to 3 pixels.
        const QImage shadowMask = blurredAlpha(leaning, int(std::lround(size * 0.035 * dpr)));
        QImage shadow(leaning.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(dpr);
        QColor ink = Theme::ink();
        ink.setAlphaF(0.15);
        shadow.fill(ink);
        QPainter tint(&shadow);
        // DestinationIn keeps the 15% ink fill only where the blurred mask has alpha, which gives
        // the soft shadow shape.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage mask = shadowMask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        tint.drawImage(QPointF(0, 0), mask);
        tint.end();

        QPainter painter(&sprite);
        // The shadow is dropped by 5.5% of the rock size and drawn first, so the rock covers its
        // upper part.
        painter.drawImage(QPointF(0, size * 0.055), shadow);
        painter.drawImage(QPointF(0, 0), leaning);
    }
    // The sprite is trimmed before caching. Callers draw it back with drawTrimmed into the full
    // sprite square.
    return RockSpriteCache::insert(key, RockSpriteCache::trimmed(sprite));
}

} // namespace

RockPileView::RockPileView(QWidget *parent)
    : QWidget(parent)
{
    // The pile does not fill its rect, so what lies behind must show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void RockPileView::setWishes(const QList<Wish> &wishes)
{
    m_wishes = wishes;
    // The pile height depends on how many wishes there are, so the layout is told the size hint
    // changed. The other setters only repaint.
    updateGeometry();
    update();
}

void RockPileView::setAppearance(const RockAppearance &appearance)
{
    m_appearance = appearance;
    update();
}

void RockPileView::setSelectedID(std::optional<QUuid> id)
{
    m_selectedID = id;
    update();
}

void RockPileView::setBreaking(std::optional<QUuid> id, int crackStage, bool isShattering)
{
    m_breakingID = id;
    m_crackStage = crackStage;
    m_isShattering = isShattering;
    update();
}

void RockPileView::setVanishingID(std::optional<QUuid> id)
{
    m_vanishingID = id;
    update();
}

void RockPileView::setDrop(std::optional<QUuid> id, qreal remainingFall)
{
    m_dropID = id;
    m_remainingFall = remainingFall;
    update();
}

void RockPileView::setShakePhase(qreal phase)
{
    m_shakePhase = phase;
    update();
}

void RockPileView::setBurstProgress(qreal progress)
{
    m_burstProgress = progress;
    update();
}

qreal RockPileView::pileHeight() const
{
    return RockPile::pileHeight(m_wishes.size());
}

QSize RockPileView::sizeHint() const
{
    return QSize(320, int(std::ceil(pileHeight())));
}

QSize RockPileView::minimumSizeHint() const
{
    return QSize(0, int(std::ceil(pileHeight())));
}

RockAppearance RockPileView::lookOf(const Wish &wish) const
{
    // A wish's own rock look wins. Otherwise the view-wide appearance is used.
    return wish.rock.value_or(m_appearance);
}

RockPileView::Placement RockPileView::placement(int index) const
{
    const Wish &wish = m_wishes[index];
    const RockPile::Place place = RockPile::place(index);
    const qreal size = RockPile::row(place.row).size;
    // The seed jitters position, height and lean around the seat. A seed of 0.75 gives u = 0.25,
    // so on a 40-pt rock x moves by 1.2, height drops by 0.8 and lean adds 1°. A seed of 0.5
    // leaves the seat exact.
    const double u = wish.seed - 0.5;
    const bool selected = m_selectedID == wish.id;
    const bool breaking = m_breakingID == wish.id;
    const bool vanishing = m_vanishingID == wish.id;

    Placement p;
    p.size = size;
    const qreal x = RockPile::seatOffset(place.row, place.seat) + size * u * 0.12;
    p.lean = RockPile::contactTilt(place.row, x) + u * 4;
    qreal height = RockPile::rowCenter(place.row) - size * u * 0.08;
    if (selected)
        height += 6;
    if (m_dropID == wish.id)
        height += m_remainingFall;
    p.center = QPointF(x, height);
    // A vanishing rock shrinks to 0.4 and goes fully transparent. A selected one grows by 14% and
    // is lifted 6 pt.
    p.scale = vanishing ? 0.4 : selected ? 1.14 : 1;
    p.opacity = vanishing ? 0 : 1;
    p.showsFace = selected || breaking;
    // The selected rock gets a z above any index, so it is painted last and hit-tested first.
    p.z = selected ? 10000 : index;
    return p;
}

QPointF RockPileView::bottomCentre() const
{
    return QPointF(width() / 2.0, height());
}

QPointF RockPileView::rockCenter(int index) const
{
    const Placement p = placement(index);
    // Placement y grows upward from the pile's bottom, so it is negated for widget coordinates.
    return bottomCentre() + QPointF(p.center.x(), -p.center.y());
}

std::optional<int> RockPileView::rockAt(const QPointF &point) const
{
    QList<int> order(m_wishes.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorted by descending z so the rock drawn on top wins a tap where rocks overlap. Placement is
    // recomputed inside the comparator.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return placement(a).z > placement(b).z; });
    for (int index : order) {
        const Placement p = placement(index);
        if (p.opacity <= 0)
            continue;
        // The hit circle is 72% of the scaled inscribed radius, so the transparent corners of the
        // sprite square do not catch taps.
        const qreal radius = p.size / 2 * 0.72 * p.scale;
        const QPointF d = point - rockCenter(index);
        if (d.x() * d.x() + d.y() * d.y() <= radius * radius)
            return index;
    }
    return std::nullopt;
}

void RockPileView::paintPile(QPainter &painter, const QPointF &bottom) const
{
    QList<int> order(m_wishes.size());
    std::iota(order.begin(), order.end(), 0);
    // Ascending z, the reverse of rockAt, so later rocks cover earlier ones.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return placement(a).z < placement(b).z; });

    // Sprites are rendered at the device's pixel ratio, falling back to 1 without a device.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // An empty clip bound means no clip is known, and culling is then skipped.
    const QRectF visible = painter.clipBoundingRect();
    for (int index : order) {
        const Wish &wish = m_wishes[index];
        const Placement p = placement(index);
        // A fully transparent rock is skipped unless it is the one shattering, whose burst must
        // still be painted.
        if (p.opacity <= 0 && !(m_breakingID == wish.id && m_isShattering))
            continue;
        const bool breaking = m_breakingID == wish.id;
        // Only the breaking rock shakes, and only sideways, with an amplitude of 9% of its size.
        const qreal shake = breaking ? Shake{p.size * 0.09, 3}.offset(m_shakePhase) : 0;
        const QPointF centre = bottom + QPointF(p.center.x() + shake, -p.center.y());
        const RockImage rock{p.size, lookOf(wish), wish.seed, true, p.showsFace};
        const qreal side = rock.spriteSide() * p.scale;
        // Rocks outside the painted area cost nothing.
        if (!visible.isEmpty()
            && !visible.intersects(QRectF(centre.x() - side, centre.y() - side, 2 * side, 2 * side)))
            continue;

        if (p.opacity > 0) {
            painter.save();
            painter.setOpacity(painter.opacity() * p.opacity);
            painter.translate(centre);
            painter.scale(p.scale, p.scale);
            const qreal spriteSide = rock.spriteSide();
            // Density includes the scale, so a selected rock at 1.14 gets a sharper sprite instead
            // of an upscaled one.
            RockSpriteCache::drawTrimmed(painter, QRectF(-spriteSide / 2, -spriteSide / 2, spriteSide, spriteSide),
                                         pileSprite(rock, p.lean, dpr * p.scale));
            if (breaking && m_crackStage >= 1) {
                // The cracks, clipped to the rock's silhouette, then turned
                // by the lean like the rock under them.
                const qreal density = dpr * p.scale;
                // The cracks are painted in the unrotated sprite square and masked by the rock's
                // unleaned silhouette. They take on the lean only when drawn.
                const QImage silhouette = rock.sprite(density);
                const int pixels = int(std::ceil(spriteSide * density));
                QImage cracks(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
                cracks.setDevicePixelRatio(density);
                cracks.fill(Qt::transparent);
                QPainter crack(&cracks);
                crack.setRenderHint(QPainter::Antialiasing);
                const QRectF square((spriteSide - p.size) / 2, (spriteSide - p.size) / 2, p.size, p.size);
                // Only where the rock is: inside its visible bounds, then
                // its exact coverage.
                crack.setClipRect(QRectF(QPointF(silhouette.offset()) / density,
                                         QSizeF(silhouette.size()) / density));
                RockCrackOverlay{m_crackStage, wish.seed, p.size}.paint(crack, square);
                // DestinationIn keeps crack pixels only where the silhouette has coverage.
                crack.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                RockSpriteCache::drawTrimmed(crack, QRectF(0, 0, spriteSide, spriteSide), silhouette);
                crack.end();
                painter.rotate(p.lean);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(-spriteSide / 2, -spriteSide / 2, spriteSide, spriteSide), cracks);
            }
            painter.restore();
        }
        // The burst is painted after restore, so it ignores the rock's scale and opacity and
        // covers twice the rock size around the shaken centre.
        if (breaking && m_isShattering) {
            const ShatterBurst burst{p.size, body(lookOf(wish).color), wish.seed};
            burst.paint(painter, QRectF(centre.x() - p.size, centre.y() - p.size, 2 * p.size, 2 * p.size),
                        m_burstProgress);
        }
    }
}

void RockPileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Clipping to the widget makes clipBoundingRect non-empty, which turns on culling in
    // paintPile.
    painter.setClipRect(rect());
    paintPile(painter, bottomCentre());
}

void RockPileView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release counts as a tap. It emits a copy of the hit wish.
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<int> index = rockAt(event->position()))
        Q_EMIT tapped(m_wishes[*index]);
}
