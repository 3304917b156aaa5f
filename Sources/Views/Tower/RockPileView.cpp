#include "Views/Tower/RockPileView.h"

#include "Render/RockBreak.h"
#include "Render/RockView.h"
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
#include <vector>

namespace {

// A box blur of the alpha channel, three passes, close to a Gaussian. Each
// pass runs along the rows, then down the columns; the columns are done a row
// at a time with a running sum per column, which walks memory in order.
QImage blurredAlpha(const QImage &image, int radius)
{
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    if (radius <= 0)
        return alpha;
    const int w = alpha.width(), h = alpha.height();
    const qsizetype stride = alpha.bytesPerLine();
    uchar *bits = alpha.bits();
    const int span = 2 * radius + 1;
    // The window's average by table: a division per pixel was most of the cost.
    std::vector<uchar> average(size_t(255 * span + 1));
    for (size_t sum = 0; sum < average.size(); ++sum)
        average[sum] = uchar(int(sum) / span);
    std::vector<int> line(size_t(std::max(w, h)));
    std::vector<uchar> before(size_t(stride) * size_t(h));
    std::vector<int> sums(static_cast<size_t>(w));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar *row = bits + y * stride;
            std::copy(row, row + w, line.begin());
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += line[size_t(std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                row[x] = average[size_t(sum)];
                sum +=
                    line[size_t(std::clamp(x + radius + 1, 0, w - 1))] - line[size_t(std::clamp(x - radius, 0, w - 1))];
            }
        }
        std::copy(bits, bits + stride * h, before.begin());
        const auto source = [&](int y) { return before.data() + std::clamp(y, 0, h - 1) * stride; };
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = -radius; y <= radius; ++y) {
            const uchar *row = source(y);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += row[x];
        }
        for (int y = 0; y < h; ++y) {
            uchar *out = bits + y * stride;
            const uchar *enter = source(y + radius + 1);
            const uchar *leave = source(y - radius);
            for (int x = 0; x < w; ++x) {
                out[x] = average[size_t(sums[size_t(x)])];
                sums[size_t(x)] += enter[x] - leave[x];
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
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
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
        painter.rotate(std::lround(lean * 4) / 4.0);
        painter.drawImage(QPointF(-side / 2, -side / 2), shaded);
    }

    QImage sprite(leaning.size(), QImage::Format_ARGB32_Premultiplied);
    sprite.setDevicePixelRatio(dpr);
    sprite.fill(Qt::transparent);
    {
        const QImage shadowMask = blurredAlpha(leaning, int(std::lround(size * 0.035 * dpr)));
        QImage shadow(leaning.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(dpr);
        QColor ink = Theme::ink();
        ink.setAlphaF(0.15);
        shadow.fill(ink);
        QPainter tint(&shadow);
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage mask = shadowMask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        tint.drawImage(QPointF(0, 0), mask);
        tint.end();

        QPainter painter(&sprite);
        painter.drawImage(QPointF(0, size * 0.055), shadow);
        painter.drawImage(QPointF(0, 0), leaning);
    }
    return RockSpriteCache::insert(key, RockSpriteCache::trimmed(sprite));
}

} // namespace

RockPileView::RockPileView(QWidget *parent)
    : QWidget(parent)
    , m_selection(new AnimatedValue(1, this))
    , m_vanish(new AnimatedValue(1, this))
    , m_layout(new AnimatedValue(1, this))
    , m_landed(new AnimatedValue(0, this))
    , m_shake(new AnimatedValue(0, this))
    , m_burst(new AnimatedValue(0, this))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    for (AnimatedValue *motion : motions())
        connect(motion, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

RockPileView::~RockPileView() = default;

QList<AnimatedValue *> RockPileView::motions() const
{
    return {m_selection, m_vanish, m_layout, m_landed, m_shake, m_burst};
}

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
        m_layout->setValue(0);
        m_layout->animateTo(1, *animation, [this] {
            m_transition.clear();
            update();
        });
    }

    m_wishes = wishes;
    m_seats = std::move(seats);
    updateGeometry();
    update();
}

void RockPileView::setAppearance(const RockAppearance &appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    update();
}

qreal RockPileView::selectedness(const QUuid &id) const
{
    const qreal target = m_selectedID == id ? 1 : 0;
    const auto it = m_selectionFrom.constFind(id);
    return it == m_selectionFrom.cend() ? target : *it + (target - *it) * m_selection->value();
}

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
    QHash<QUuid, qreal> start;
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        start.insert(it.key(), valueOf(it.key()));
    if (current)
        start.insert(*current, valueOf(*current));
    if (next)
        start.insert(*next, valueOf(*next));
    current = next;
    if (!animation) {
        from.clear();
        progress->setValue(1);
        return;
    }
    from = std::move(start);
    progress->setValue(0);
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

QSize RockPileView::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(320, int(std::ceil(pileHeight())) + margins.top() + margins.bottom());
}

QSize RockPileView::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(0, int(std::ceil(pileHeight())) + margins.top() + margins.bottom());
}

RockAppearance RockPileView::lookOf(const Wish &wish) const
{
    return wish.rock.value_or(m_appearance);
}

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
    p.scale = std::max(scale * (1 + 0.14 * lift) * (1 - 0.6 * vanish) * presence, 1e-5);
    p.opacity = std::clamp((1 - vanish) * presence, 0.0, 1.0);
    p.shake = breaking ? Shake{seat.size * 0.09, 3}.offset(m_shake->value()) : 0;
    p.showsFace = selected || breaking;
    p.z = selected ? 10000 : index;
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

QPointF RockPileView::bottomCentre() const
{
    const QRectF content = contentsRect();
    return QPointF(content.center().x(), content.bottom());
}

QPointF RockPileView::rockCenter(int index) const
{
    const Placement p = displayed(index);
    return bottomCentre() + QPointF(p.center.x(), -p.center.y());
}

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
    if (selected >= 0 && hits(selected))
        return selected;
    for (int i = int(m_wishes.size()) - 1; i >= 0; --i) {
        if (i != selected && hits(i))
            return i;
    }
    return std::nullopt;
}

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
    QImage cracks(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    cracks.setDevicePixelRatio(density);
    cracks.fill(Qt::transparent);
    QPainter crack(&cracks);
    crack.setRenderHint(QPainter::Antialiasing);
    const QRectF square((side - p.size) / 2, (side - p.size) / 2, p.size, p.size);
    crack.setClipRect(QRectF(QPointF(silhouette.offset()) / density, QSizeF(silhouette.size()) / density));
    RockCrackOverlay{m_crackStage, wish.seed, p.size}.paint(crack, square);
    crack.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    RockSpriteCache::drawTrimmed(crack, QRectF(0, 0, side, side), silhouette);
    crack.end();
    m_crackKey = key;
    m_crackImage = cracks;
    return m_crackImage;
}

void RockPileView::paintRock(QPainter &painter, const QPointF &bottom, const Wish &wish, const Placement &p,
                             qreal spriteLean, qreal presence, const QRectF &visible) const
{
    const QPointF centre = bottom + QPointF(p.center.x(), -p.center.y());
    const bool breaking = m_breakingID == wish.id;

    if (p.opacity > 0) {
        const RockImage rock{p.size, lookOf(wish), wish.seed, true, p.showsFace};
        const qreal side = rock.spriteSide();
        // A turned sprite reaches at most √2 × half its side; the wobble adds.
        const qreal reach = (side * 0.71 + std::abs(p.shake)) * p.scale;
        if (visible.intersects(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach))) {
            const qreal dpr = RockImage::deviceScale(painter);
            // The opened rock gets a sprite made for its larger size.
            const qreal density = dpr * (m_selectedID == wish.id ? 1.14 : 1.0);
            const qreal turn = p.lean - spriteLean;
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
            RockSpriteCache::drawTrimmed(painter, canvas, pileSprite(rock, spriteLean, density));
            if (breaking && m_crackStage >= 1) {
                painter.rotate(spriteLean);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(canvas, crackImage(wish, p, spriteLean, density));
            }
            painter.restore();
        }
    }

    if (breaking && m_isShattering && presence > 0) {
        const qreal reach = p.size * presence;
        if (visible.intersects(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach))) {
            painter.save();
            painter.translate(centre);
            painter.scale(presence, presence);
            painter.setOpacity(painter.opacity() * std::min(presence, 1.0));
            ShatterBurst{p.size, body(lookOf(wish).color), wish.seed}.paint(
                painter, QRectF(-p.size, -p.size, 2 * p.size, 2 * p.size), burstProgress());
            painter.restore();
        }
    }
}

void RockPileView::paintRocks(QPainter &painter, const QPointF &bottom, const QRectF &visible) const
{
    for (const PileTransition::Leaving &l : m_transition.leaving(m_layout->value()))
        paintRock(painter, bottom, l.wish, l.placement, l.spriteLean, l.presence, visible);
    // Later rocks cover earlier ones; the opened rock covers all.
    int selected = -1;
    for (int i = 0; i < m_wishes.size(); ++i) {
        if (m_selectedID == m_wishes[i].id) {
            selected = i;
            continue;
        }
        qreal spriteLean = 0, presence = 1;
        const Placement p = displayed(i, &spriteLean, &presence);
        paintRock(painter, bottom, m_wishes[i], p, spriteLean, presence, visible);
    }
    if (selected >= 0) {
        qreal spriteLean = 0, presence = 1;
        const Placement p = displayed(selected, &spriteLean, &presence);
        paintRock(painter, bottom, m_wishes[selected], p, spriteLean, presence, visible);
    }
}

void RockPileView::paintPile(QPainter &painter, const QPointF &bottom) const
{
    const QRectF everywhere(-1e7, -1e7, 2e7, 2e7);
    paintRocks(painter, bottom, painter.hasClipping() ? painter.clipBoundingRect() : everywhere);
}

void RockPileView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
    m_pressedRock = index ? std::optional(m_wishes[*index].id) : std::nullopt;
    m_pressedBackground = !index;
    event->accept();
}

void RockPileView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const std::optional<QUuid> pressedRock = std::exchange(m_pressedRock, std::nullopt);
    const bool pressedBackground = std::exchange(m_pressedBackground, false);
    const std::optional<int> index = rockAt(event->position());
    event->accept();
    if (index && pressedRock == m_wishes[*index].id) {
        const Wish wish = m_wishes[*index];
        Q_EMIT tapped(wish);
    } else if (!index && pressedBackground) {
        Q_EMIT backgroundTapped();
    }
}
