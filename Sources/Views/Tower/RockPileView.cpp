/*
 * A Qt widget that draws a pile of rocks, one per wish, and animates layout changes, selection,
 * vanishing, a drop-in landing, crack shaking and a shatter burst. Six AnimatedValue progresses
 * drive all motion; each repaints the widget when it changes, and they can run on frame timers or
 * be stepped by hand. setWishes computes new seats and hands the old and new layouts to a
 * PileTransition, which displayed() samples to build each rock's Placement. Painting gathers
 * leaving and current rocks in draw order, fetches their sprites in one batch, then draws each
 * one, adding a cached crack overlay and a burst for the breaking rock. A tap is emitted only when
 * press and release land on the same rock id, or both land on the background.
 */
#include "Views/Tower/RockPileView.h"

#include "Render/RockBreak.h"
#include "Render/Theme.h"
#include "RockPile.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

// Selection, vanish and layout start at 1, meaning settled; landed, shake and burst start at 0.
RockPileView::RockPileView(QWidget *parent)
    : QWidget(parent)
    , m_selection(new AnimatedValue(1, this))
    , m_vanish(new AnimatedValue(1, this))
    , m_layout(new AnimatedValue(1, this))
    , m_landed(new AnimatedValue(0, this))
    , m_shake(new AnimatedValue(0, this))
    , m_burst(new AnimatedValue(0, this))
{
    // The rocks leave gaps, so Qt must not assume the widget covers its whole area.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // qOverload picks the no-argument update(), so every tick of any progress schedules a repaint.
    for (AnimatedValue *motion : motions())
        connect(motion, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

RockPileView::~RockPileView() = default;

// The one list used for stepping, timers and isAnimating; a new progress must be added here to
// take part in them.
QList<AnimatedValue *> RockPileView::motions() const
{
    return {m_selection, m_vanish, m_layout, m_landed, m_shake, m_burst};
}

// The retarget call runs while m_wishes and m_seats still hold the old layout, because its lambda
// calls displayed(), which indexes them. This lets an interrupted transition start from where the
// rocks are now. If there is no animation, or retarget declines, the layout snaps to the new
// seats.
void RockPileView::setWishes(const QList<Wish> &wishes, std::optional<Animation> animation)
{
    QList<PileSeat> seats = PileSeat::of(wishes);
    if (!animation) {
        m_transition.clear();
        m_layout->setValue(1);
    } else if (!m_transition.retarget(m_wishes, m_seats, m_layout->value(), wishes, seats,
                                      [this](int index) { return displayed(index); })) {
        m_layout->setValue(1);
    } else {
        // The progress restarts at 0, and the finished transition is dropped so poses read
        // straight from the seats.
        m_layout->setValue(0);
        m_layout->animateTo(1, *animation, [this] {
            m_transition.clear();
            update();
        });
    }

    m_wishes = wishes;
    m_seats = std::move(seats);
    // The preferred height depends on the wish count.
    updateGeometry();
    update();
}

void RockPileView::setAppearance(const RockAppearance &appearance)
{
    // An unchanged appearance skips the repaint.
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    update();
}

// Blends from the rock's recorded start toward its target by the shared progress. For example, a
// rock starting at 0.4 that becomes selected reads 0.4 + (1 − 0.4) × 0.5 = 0.7 at progress 0.5.
// Rocks with no recorded start sit at their target.
qreal RockPileView::selectedness(const QUuid &id) const
{
    const qreal target = m_selectedID == id ? 1 : 0;
    const auto it = m_selectionFrom.constFind(id);
    return it == m_selectionFrom.cend() ? target : *it + (target - *it) * m_selection->value();
}

// Same blend as selectedness, using the vanish progress and the vanish starts.
qreal RockPileView::vanishness(const QUuid &id) const
{
    const qreal target = m_vanishingID == id ? 1 : 0;
    const auto it = m_vanishFrom.constFind(id);
    return it == m_vanishFrom.cend() ? target : *it + (target - *it) * m_vanish->value();
}

namespace {

// Moves one rock-wide flag (which rock is selected, which vanishes) to a new
// rock: every rock still in flight, the old one and the new one start from
// where they are, and one shared progress carries them to their targets.
void retarget(std::optional<QUuid> &current, std::optional<QUuid> next, QHash<QUuid, qreal> &from,
              AnimatedValue *progress, const std::optional<Animation> &animation,
              const std::function<qreal(const QUuid &)> &valueOf)
{
    if (next == current)
        return;
    // Start values are read before current is changed, because valueOf compares against that same
    // member and would otherwise report the new targets.
    QHash<QUuid, qreal> start;
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        start.insert(it.key(), valueOf(it.key()));
    if (current)
        start.insert(*current, valueOf(*current));
    if (next)
        start.insert(*next, valueOf(*next));
    current = next;
    // Without animation every rock snaps to its target and no starts are kept.
    if (!animation) {
        from.clear();
        progress->setValue(1);
        return;
    }
    from = std::move(start);
    progress->setValue(0);
    // When the animation finishes, the start values are cleared, so each rock reads its target
    // directly.
    progress->animateTo(1, *animation, [&from] { from.clear(); });
}

} // namespace

void RockPileView::setSelectedID(std::optional<QUuid> id, std::optional<Animation> animation)
{
    retarget(m_selectedID, id, m_selectionFrom, m_selection, animation,
             [this](const QUuid &key) { return selectedness(key); });
    update();
}

void RockPileView::setVanishingID(std::optional<QUuid> id, std::optional<Animation> animation)
{
    retarget(m_vanishingID, id, m_vanishFrom, m_vanish, animation,
             [this](const QUuid &key) { return vanishness(key); });
    update();
}

// The shake restarts whenever the crack stage changes to 1 or more. The burst restarts when
// shattering begins or moves to another rock. While a preview progress is set, the burst stays at
// 0 instead of animating, because burstProgress reads the preview. It resets when shattering
// stops.
void RockPileView::setBreaking(std::optional<QUuid> id, int crackStage, bool isShattering)
{
    const bool stageChanged = crackStage != m_crackStage;
    const bool burstStarts = isShattering && (!m_isShattering || id != m_breakingID);
    m_breakingID = id;
    m_crackStage = crackStage;
    m_isShattering = isShattering;
    if (stageChanged && crackStage >= 1) {
        m_shake->setValue(0);
        m_shake->animateTo(1, Animation::easeOut(0.35));
    }
    if (burstStarts) {
        m_burst->setValue(0);
        if (!m_burstPreview)
            m_burst->animateTo(1, Animation::easeOut(0.55));
    } else if (!isShattering) {
        m_burst->setValue(0);
    }
    update();
}

void RockPileView::setDropID(std::optional<QUuid> id)
{
    m_dropID = id;
    update();
}

// For example, with landed at 0.25 the dropping rock still sits 0.75 × dropHeight above its seat.
qreal RockPileView::remainingFall() const
{
    return dropHeight * (1 - m_landed->value());
}

qreal RockPileView::shakePhase() const
{
    return m_shake->value();
}

qreal RockPileView::burstProgress() const
{
    // A preview progress, when set, overrides the animated burst.
    return m_burstPreview.value_or(m_burst->value());
}

void RockPileView::setBurstPreviewProgress(std::optional<qreal> progress)
{
    m_burstPreview = progress;
    update();
}

void RockPileView::setFrameTimersEnabled(bool enabled)
{
    for (AnimatedValue *motion : motions())
        motion->setFrameTimerEnabled(enabled);
}

// Advances every progress by the same time, for driving the view without frame timers.
void RockPileView::step(double seconds)
{
    for (AnimatedValue *motion : motions())
        motion->step(seconds);
}

void RockPileView::finishAnimations()
{
    // Long enough for every delay and spring here to come to rest.
    for (AnimatedValue *motion : motions())
        motion->step(600);
}

bool RockPileView::isAnimating() const
{
    const QList<AnimatedValue *> all = motions();
    return std::any_of(all.begin(), all.end(), [](const AnimatedValue *motion) { return motion->isAnimating(); });
}

qreal RockPileView::pileHeight() const
{
    return RockPile::pileHeight(m_wishes.size());
}

// Preferred width is 320; height is the pile height rounded up, plus the vertical margins.
QSize RockPileView::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(320, int(std::ceil(pileHeight())) + margins.top() + margins.bottom());
}

QSize RockPileView::minimumSizeHint() const
{
    // Same height as sizeHint, but the view may shrink to zero width.
    const QMargins margins = contentsMargins();
    return QSize(0, int(std::ceil(pileHeight())) + margins.top() + margins.bottom());
}

// A wish's own rock look wins over the view-wide appearance.
RockAppearance RockPileView::lookOf(const Wish &wish) const
{
    return wish.rock.value_or(m_appearance);
}

// Combines the transition pose with selection lift, drop fall, vanish shrink and breaking shake.
// Pile y grows upward, so lift and fall add to y.
RockPileView::Placement RockPileView::displayed(int index, qreal *spriteLean, qreal *presenceOut) const
{
    const Wish &wish = m_wishes[index];
    const PileSeat &seat = m_seats[index];
    const PileTransition::Pose pose = m_transition.pose(wish.id, seat, m_layout->value());
    QPointF center = pose.center;
    const qreal lean = pose.lean;
    const qreal scale = pose.scale;
    const qreal presence = pose.presence;

    const bool selected = m_selectedID == wish.id;
    const bool breaking = m_breakingID == wish.id;
    const qreal lift = selectedness(wish.id);
    const qreal vanish = vanishness(wish.id);
    center.ry() += 6 * lift;
    if (m_dropID == wish.id)
        center.ry() += remainingFall();

    Placement p;
    p.center = center;
    p.size = seat.size;
    p.lean = lean;
    // A selected, present rock at pose scale 1 gets 1.14; a fully vanished one gets 0.4 × that.
    // The floor keeps the painter scale nonzero when presence is 0.
    p.scale = std::max(scale * (1 + 0.14 * lift) * (1 - 0.6 * vanish) * presence, 1e-5);
    p.opacity = std::clamp((1 - vanish) * presence, 0.0, 1.0);
    // Only the breaking rock wobbles, with an amplitude of 9% of its size.
    p.shake = breaking ? Shake{seat.size * 0.09, 3}.offset(m_shake->value()) : 0;
    p.showsFace = selected || breaking;
    // 10000 lifts the selected rock above any index.
    p.z = selected ? 10000 : index;
    // The outputs are optional; callers that only need the placement pass null.
    if (spriteLean)
        *spriteLean = seat.lean;
    if (presenceOut)
        *presenceOut = presence;
    return p;
}

RockPileView::Placement RockPileView::placement(int index) const
{
    return displayed(index);
}

// Origin of pile coordinates: the horizontal centre at the bottom of the contents rect.
QPointF RockPileView::bottomCentre() const
{
    const QRectF content = contentsRect();
    return QPointF(content.center().x(), content.bottom());
}

QPointF RockPileView::rockCenter(int index) const
{
    const Placement p = displayed(index);
    // Pile y points up and widget y points down, hence the sign flip.
    return bottomCentre() + QPointF(p.center.x(), -p.center.y());
}

// Hit-tests a circle of radius half the size × tapScale × scale around each visible rock, shifted
// by its wobble. Fully transparent rocks are never hit.
std::optional<int> RockPileView::rockAt(const QPointF &point) const
{
    const QPointF bottom = bottomCentre();
    auto hits = [&](int index) {
        const Placement p = displayed(index);
        if (p.opacity <= 0)
            return false;
        const qreal radius = p.size / 2 * tapScale * p.scale;
        const QPointF centre = bottom + QPointF(p.center.x() + p.shake * p.scale, -p.center.y());
        const QPointF d = point - centre;
        return d.x() * d.x() + d.y() * d.y() <= radius * radius;
    };
    // Topmost first: the opened rock, then later rocks over earlier ones.
    int selected = -1;
    for (int i = 0; i < m_wishes.size(); ++i) {
        if (m_selectedID == m_wishes[i].id)
            selected = i;
    }
    // The selected rock is drawn last, so it is tested first; the others are then tested in
    // reverse of paint order.
    if (selected >= 0 && hits(selected))
        return selected;
    for (int i = int(m_wishes.size()) - 1; i >= 0; --i) {
        if (i != selected && hits(i))
            return i;
    }
    return std::nullopt;
}

// A single-entry cache keyed by sprite key, wish id, crack stage and sprite lean; a change to any
// of them rebuilds the image.
QImage RockPileView::crackImage(const Wish &wish, const Placement &p, qreal spriteLean, qreal density) const
{
    const RockImage rock{p.size, lookOf(wish), wish.seed, true, p.showsFace};
    const QByteArray key = rock.spriteKey(density) + '|' + wish.id.toByteArray() + '|'
        + QByteArray::number(m_crackStage) + '|' + QByteArray::number(spriteLean);
    if (key == m_crackKey)
        return m_crackImage;

    // The cracks in the rock's own square, kept only where the rock is: inside
    // its visible bounds, then its exact coverage.
    const QImage silhouette = rock.sprite(density);
    const qreal side = rock.spriteSide();
    const int pixels = int(std::ceil(side * density));
    // A transparent canvas with the same pixel size and density as the rock sprite.
    QImage cracks(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    cracks.setDevicePixelRatio(density);
    cracks.fill(Qt::transparent);
    QPainter crack(&cracks);
    crack.setRenderHint(QPainter::Antialiasing);
    const QRectF square((side - p.size) / 2, (side - p.size) / 2, p.size, p.size);
    crack.setClipRect(QRectF(QPointF(silhouette.offset()) / density, QSizeF(silhouette.size()) / density));
    RockCrackOverlay{m_crackStage, wish.seed, p.size}.paint(crack, square);
    // DestinationIn keeps crack pixels only where the silhouette has alpha.
    crack.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    RockSpriteCache::drawTrimmed(crack, QRectF(0, 0, side, side), silhouette);
    crack.end();
    m_crackKey = key;
    m_crackImage = cracks;
    return m_crackImage;
}

// Returns nothing for invisible rocks or ones whose turned, wobbling, scaled square misses the
// visible rect, so no sprite is built for them.
std::optional<PileSprite> RockPileView::spriteOf(const Drawn &rock, const QPointF &bottom, qreal dpr,
                                                 const QRectF &visible) const
{
    const Placement &p = rock.placement;
    if (p.opacity <= 0)
        return std::nullopt;
    const RockImage image{p.size, lookOf(*rock.wish), rock.wish->seed, true, p.showsFace};
    const QPointF centre = bottom + QPointF(p.center.x(), -p.center.y());
    // A turned sprite reaches at most √2 × half its side; the wobble adds.
    const qreal reach = (image.spriteSide() * 0.71 + std::abs(p.shake)) * p.scale;
    if (!visible.intersects(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach)))
        return std::nullopt;
    // The opened rock gets a sprite made for its larger size.
    return PileSprite{image, rock.spriteLean, dpr * (m_selectedID == rock.wish->id ? 1.14 : 1.0)};
}

// Draws the sprite around the rock's centre, turning it only by the difference between the
// placement lean and the lean baked into the sprite.
void RockPileView::paintRock(QPainter &painter, const QPointF &bottom, const Drawn &rock, const QRectF &visible) const
{
    const Wish &wish = *rock.wish;
    const Placement &p = rock.placement;
    const QPointF centre = bottom + QPointF(p.center.x(), -p.center.y());
    const bool breaking = m_breakingID == wish.id;

    if (const std::optional<PileSprite> &sprite = rock.sprite) {
        const qreal side = sprite->rock.spriteSide();
        const qreal turn = p.lean - rock.spriteLean;
        painter.save();
        painter.setOpacity(painter.opacity() * p.opacity);
        painter.translate(centre);
        if (p.scale != 1)
            painter.scale(p.scale, p.scale);
        if (p.shake != 0)
            painter.translate(p.shake, 0);
        if (std::abs(turn) > 0.01)
            painter.rotate(turn);
        // Plain blits stay unfiltered (fast); scaled or turned ones smooth.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, p.scale != 1 || std::abs(turn) > 0.01);
        const QRectF canvas(-side / 2, -side / 2, side, side);
        RockSpriteCache::drawTrimmed(painter, canvas, rock.image);
        if (breaking && m_crackStage >= 1) {
            // The painter is turned further by the sprite's baked lean before the crack overlay is
            // drawn.
            painter.rotate(rock.spriteLean);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(canvas, crackImage(wish, p, rock.spriteLean, sprite->density));
        }
        painter.restore();
    }

    // The burst is drawn even when the sprite was culled. It is scaled by presence and has its own
    // visibility check over a square twice the rock size.
    if (breaking && m_isShattering && rock.presence > 0) {
        const qreal reach = p.size * rock.presence;
        if (visible.intersects(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach))) {
            painter.save();
            painter.translate(centre);
            painter.scale(rock.presence, rock.presence);
            painter.setOpacity(painter.opacity() * std::min(rock.presence, 1.0));
            ShatterBurst{p.size, body(lookOf(wish).color), wish.seed}.paint(
                painter, QRectF(-p.size, -p.size, 2 * p.size, 2 * p.size), burstProgress());
            painter.restore();
        }
    }
}

void RockPileView::paintRocks(QPainter &painter, const QPointF &bottom, const QRectF &visible) const
{
    // Leaving rocks are pushed first, so every current rock covers them.
    const QList<PileTransition::Leaving> leaving = m_transition.leaving(m_layout->value());
    std::vector<Drawn> rocks;
    rocks.reserve(size_t(leaving.size() + m_wishes.size()));
    for (const PileTransition::Leaving &l : leaving)
        rocks.push_back({&l.wish, l.placement, l.spriteLean, l.presence});
    const auto add = [&](int i) {
        Drawn rock{&m_wishes[i]};
        rock.placement = displayed(i, &rock.spriteLean, &rock.presence);
        rocks.push_back(rock);
    };
    // Later rocks cover earlier ones; the opened rock covers all.
    int selected = -1;
    for (int i = 0; i < m_wishes.size(); ++i) {
        if (m_selectedID == m_wishes[i].id)
            selected = i;
        else
            add(i);
    }
    if (selected >= 0)
        add(selected);

    const qreal dpr = RockImage::deviceScale(painter);
    std::vector<PileSprite> sprites;
    // First pass: collect sprite requests so PileSprite::cachedAll can resolve them in one batch.
    for (Drawn &rock : rocks) {
        rock.sprite = spriteOf(rock, bottom, dpr, visible);
        if (rock.sprite)
            sprites.push_back(*rock.sprite);
    }
    const std::vector<QImage> images = PileSprite::cachedAll(sprites);
    size_t next = 0;
    // The images come back in request order, so next advances only for rocks that made a request.
    for (Drawn &rock : rocks) {
        if (rock.sprite)
            rock.image = images[next++];
        paintRock(painter, bottom, rock, visible);
    }
}

// For painting into another painter: without clipping, every rock counts as visible.
void RockPileView::paintPile(QPainter &painter, const QPointF &bottom) const
{
    const QRectF everywhere(-1e7, -1e7, 2e7, 2e7);
    paintRocks(painter, bottom, painter.hasClipping() ? painter.clipBoundingRect() : everywhere);
}

void RockPileView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same rect serves as the visible area, so rocks outside the damaged region are skipped.
    painter.setClipRect(event->rect());
    paintRocks(painter, bottomCentre(), event->rect());
}

bool RockPileView::event(QEvent *event)
{
    // Polished right before it is first shown or rendered.
    if (event->type() == QEvent::Polish && !m_wasShown)
        appear();
    return QWidget::event(event);
}

// A dropping rock falls in on a spring after a short delay; otherwise the pile shows as already
// landed.
void RockPileView::appear()
{
    m_wasShown = true;
    if (m_dropID) {
        m_landed->setValue(0);
        m_landed->animateTo(1, Animation::spring(0.5, 0.55).delayed(0.08));
    } else {
        m_landed->setValue(1);
    }
}

void RockPileView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const std::optional<int> index = rockAt(event->position());
    // The rock is stored by id, not index, so the release check still holds if the wishes change
    // in between.
    m_pressedRock = index ? std::optional(m_wishes[*index].id) : std::nullopt;
    m_pressedBackground = !index;
    event->accept();
}

void RockPileView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // Press state is cleared whatever the release turns out to be.
    const std::optional<QUuid> pressedRock = std::exchange(m_pressedRock, std::nullopt);
    const bool pressedBackground = std::exchange(m_pressedBackground, false);
    const std::optional<int> index = rockAt(event->position());
    event->accept();
    if (index && pressedRock == m_wishes[*index].id) {
        // The wish is copied before emitting, so the signal argument does not point into m_wishes
        // if a connected slot replaces the list.
        const Wish wish = m_wishes[*index];
        Q_EMIT tapped(wish);
    } else if (!index && pressedBackground) {
        Q_EMIT backgroundTapped();
    }
}
