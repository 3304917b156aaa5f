#include "Render/RockView.h"

#include "Render/RockAsset.h"
#include "Render/Theme.h"

#include <QHash>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <list>

namespace {

// The largest square of `frame`, centred.
QRectF fittedSquare(const QRectF &frame)
{
    const qreal side = std::min(frame.width(), frame.height());
    return QRectF(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
}

// `image` smoothly scaled to `pixels`, in its own format. Scaling converts
// to premultiplied pixels first, the same for every size, and back after: a
// tall pile scales each artwork to a dozen sizes, so the converted artwork is
// kept beside the copies.
QImage smoothScaled(const QByteArray &art, const QImage &image, QSize pixels)
{
    if (image.format() != QImage::Format_ARGB32)
        return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray key = art + "|premultiplied";
    const std::optional<QImage> found = RockSpriteCache::find(key);
    const QImage source =
        found ? *found : RockSpriteCache::insert(key, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(image.format());
}

// An image drawn aspect-fit in `frame` with a proper downscale: one bilinear
// step from the 512-px artwork to a small rock would look ragged.
void drawFitted(QPainter &painter, const QImage &image, const QRectF &frame)
{
    if (image.isNull() || frame.isEmpty())
        return;
    const QSizeF source = image.deviceIndependentSize();
    const qreal scale = std::min(frame.width() / source.width(), frame.height() / source.height());
    const QSizeF fitted = source * scale;
    const QRectF target(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    const qreal deviceScale = RockImage::deviceScale(painter);
    const QTransform &t = painter.worldTransform();
    const qreal worldScale = std::sqrt(std::abs(t.determinant()));
    const QSize pixels = (fitted * deviceScale * worldScale).toSize();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (pixels.width() > 0 && pixels.height() > 0 && pixels.width() < image.width() / 2) {
        // Rocks come in a handful of sizes: each scaled copy is made once.
        const QByteArray art = "art|" + QByteArray::number(image.cacheKey());
        const QByteArray key =
            art + '|' + QByteArray::number(pixels.width()) + 'x' + QByteArray::number(pixels.height());
        const std::optional<QImage> found = RockSpriteCache::find(key);
        painter.drawImage(target, found ? *found : RockSpriteCache::insert(key, smoothScaled(art, image, pixels)));
    } else {
        painter.drawImage(target, image);
    }
    painter.restore();
}

} // namespace

// MARK: Parts

void CustomRockView::paint(QPainter &painter, const QRectF &frame) const
{
    const QRectF square = fittedSquare(frame);
    if (showsBody) {
        const QPainterPath path = shape.path(square);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, body(color));
        QPen pen(Theme::ink(), 0.01640625 * square.width(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(path, pen);
        painter.restore();
    }
    if (showsFace)
        CustomRockFace().paint(painter, square);
}

void CustomRockFace::paint(QPainter &painter, const QRectF &frame) const
{
    drawFitted(painter, RockAsset::tomongEyeImage(), frame);
}

void RockMouth::paint(QPainter &painter, const QRectF &frame) const
{
    if (const std::optional<QImage> mouth = RockAsset::mouthImage(expression, color))
        drawFitted(painter, *mouth, frame);
}

// MARK: RockImage

void RockImage::paintDirect(QPainter &painter, const QRectF &square, qreal extraRotation) const
{
    painter.save();
    painter.translate(square.center());
    painter.rotate(tilt() + extraRotation);
    if (isMirrored())
        painter.scale(-1, 1);
    const QRectF frame(-size / 2, -size / 2, size, size);

    if (appearance.customShape) {
        CustomRockView{*appearance.customShape, appearance.color, true, showsFace}.paint(painter, frame);
    } else if (showsFace) {
        std::optional<QImage> own;
        if (const std::optional<QString> name = assetName(appearance.color))
            own = RockAsset::cached(*name);
        if (!own)
            own = RockAsset::cached(QStringLiteral("tomong-all"));
        if (own)
            drawFitted(painter, *own, frame);
    } else {
        drawFitted(painter, RockAsset::bodyImage(appearance.color), frame);
    }
    RockMouth{showsFace ? appearance.expression : RockExpression::none, appearance.color}.paint(painter, frame);
    painter.restore();
}

QImage RockImage::render(qreal devicePixelRatio) const
{
    const int pixels = int(std::ceil(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintDirect(painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

qreal RockImage::deviceScale(const QPainter &painter)
{
    if (const QPaintEngine *engine = painter.paintEngine(); engine && engine->paintDevice())
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

qreal RockImage::spriteSide() const
{
    // Turned by up to 45°, a square's corner reaches √2 × half its side; the
    // rock itself stays well inside its square, 1.25 is enough.
    return std::ceil(size * 1.25);
}

namespace {

// Shared by every rock drawn. Pile sprites are made on several threads at
// once, so every look-up and store takes the lock; the drawing does not.
class SpriteCache {
public:
    static SpriteCache &instance()
    {
        static SpriteCache cache;
        return cache;
    }

    std::optional<QImage> find(const QByteArray &key)
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, *it);
        return (*it)->second;
    }

    // The image kept under `key`: this one, or the one another thread
    // stored first (equal keys hold equal pictures).
    QImage insert(const QByteArray &key, QImage image)
    {
        const QMutexLocker lock(&m_mutex);
        if (const auto it = m_index.find(key); it != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, *it);
            return (*it)->second;
        }
        m_bytes += image.sizeInBytes();
        m_order.emplace_front(key, std::move(image));
        m_index.insert(key, m_order.begin());
        while (m_bytes > limit && m_order.size() > 1) {
            auto &last = m_order.back();
            m_bytes -= last.second.sizeInBytes();
            m_index.remove(last.first);
            m_order.pop_back();
        }
        return m_order.front().second;
    }

    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_order.clear();
        m_index.clear();
        m_bytes = 0;
    }

    qsizetype count()
    {
        const QMutexLocker lock(&m_mutex);
        return qsizetype(m_order.size());
    }
    qsizetype bytes()
    {
        const QMutexLocker lock(&m_mutex);
        return m_bytes;
    }

    // A tall week of rocks at twice the pixel density, with room to spare.
    static constexpr qsizetype limit = 48 * 1024 * 1024;

private:
    using Entry = std::pair<QByteArray, QImage>;
    QMutex m_mutex;
    std::list<Entry> m_order;
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
    qsizetype m_bytes = 0;
};

long quarterDegrees(qreal degrees)
{
    return std::lround(degrees * 4);
}

QByteArray appearanceKey(const RockAppearance &appearance, bool face)
{
    // The JSON form names every field; the face flag decides whether the
    // expression shows.
    RockAppearance keyed = appearance;
    if (!face)
        keyed.expression = RockExpression::none;
    return encodeJson(keyed);
}

} // namespace

QByteArray RockImage::spriteKey(qreal devicePixelRatio, qreal extraRotation) const
{
    const auto number = [](long value) { return QByteArray::number(qlonglong(value)); };
    return appearanceKey(appearance, showsFace) + '|' + number(std::lround(size * 100)) + '|'
        + number(quarterDegrees(tilt() + extraRotation)) + '|' + number(std::lround(devicePixelRatio * 100))
        + (isMirrored() ? "|m" : "|-") + (showsFace ? "|f" : "|-");
}

QImage RockImage::sprite(qreal devicePixelRatio, qreal extraRotation) const
{
    const QByteArray key = spriteKey(devicePixelRatio, extraRotation);
    SpriteCache &cache = SpriteCache::instance();
    if (std::optional<QImage> found = cache.find(key))
        return *found;
    return cache.insert(key, RockSpriteCache::trimmed(renderSprite(devicePixelRatio, extraRotation)));
}

QImage RockImage::renderSprite(qreal devicePixelRatio, qreal extraRotation) const
{
    const qreal side = spriteSide();
    const int pixels = int(std::ceil(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The quantised angle, so equal keys always hold equal pictures.
    RockImage quantised = *this;
    quantised.vary = false;
    const qreal drawnAngle = quarterDegrees(tilt() + extraRotation) / 4.0;
    painter.translate(side / 2, side / 2);
    painter.rotate(drawnAngle);
    if (isMirrored())
        painter.scale(-1, 1);
    quantised.paintDirect(painter, QRectF(-size / 2, -size / 2, size, size));
    painter.end();
    return image;
}

void RockImage::paint(QPainter &painter, const QPointF &center, qreal extraRotation) const
{
    const qreal dpr = deviceScale(painter);
    const QTransform &t = painter.worldTransform();
    // Under a scale (a selected rock grows) the sprite is made for the size
    // it will cover, so it stays sharp.
    const qreal worldScale = std::sqrt(std::abs(t.determinant()));
    const QImage image = sprite(dpr * (worldScale > 0 ? worldScale : 1), extraRotation);
    const qreal side = spriteSide();
    RockSpriteCache::drawTrimmed(painter, QRectF(center.x() - side / 2, center.y() - side / 2, side, side), image);
}

std::optional<QImage> RockSpriteCache::find(const QByteArray &key)
{
    return SpriteCache::instance().find(key);
}

QImage RockSpriteCache::insert(const QByteArray &key, QImage image)
{
    return SpriteCache::instance().insert(key, std::move(image));
}

QImage RockSpriteCache::trimmed(const QImage &sprite)
{
    const std::optional<QRect> bounds = RockAsset::alphaBounds(sprite, 0);
    if (!bounds) {
        QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
        none.fill(Qt::transparent);
        none.setDevicePixelRatio(sprite.devicePixelRatio());
        return none;
    }
    QImage cut = sprite.copy(*bounds);
    cut.setDevicePixelRatio(sprite.devicePixelRatio());
    cut.setOffset(bounds->topLeft());
    return cut;
}

void RockSpriteCache::drawTrimmed(QPainter &painter, const QRectF &canvas, const QImage &sprite)
{
    const qreal dpr = sprite.devicePixelRatio();
    const QPointF at = canvas.topLeft() + QPointF(sprite.offset()) / dpr;
    const qreal scale = canvas.width() / (std::ceil(canvas.width() * dpr) / dpr);
    // The canvas was rounded up to whole pixels; keep the same scale.
    painter.drawImage(QRectF(at.x(), at.y(), sprite.width() / dpr * scale, sprite.height() / dpr * scale), sprite);
}

void RockSpriteCache::clear()
{
    SpriteCache::instance().clear();
}

qsizetype RockSpriteCache::count()
{
    return SpriteCache::instance().count();
}

qsizetype RockSpriteCache::bytes()
{
    return SpriteCache::instance().bytes();
}

qsizetype RockSpriteCache::limitBytes()
{
    return SpriteCache::limit;
}
