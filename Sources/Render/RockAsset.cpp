/*
 * Loads rock PNGs from compiled-in resources or the source tree, and keeps them with every image
 * derived from them in one mutex-guarded, process-wide cache keyed by name. Bodies are recoloured
 * by brightness towards the dominant colour of a reference image. Black rocks' mouths are ringed
 * by stamping a coloured silhouette sixteen times round a circle, and line art becomes a white
 * coverage mask. Tray icons are cut from the visible bounds of the artwork or read ready-made from
 * resources. Each derived image is stored under a key built from its source name, so a repeat call
 * skips the pixel work.
 */
#include "Render/RockAsset.h"

#include "Render/RockView.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>

#include <atomic>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {

// Decoded and derived artwork by name. Pile sprites are made on several
// threads at once, so every look-up and store takes the lock; the work
// between them does not.
class ImageCache {
public:
    std::optional<QImage> find(const QString &name)
    {
        // The lookup returns a QImage handle, which shares its pixels with the stored one.
        const QMutexLocker lock(&m_mutex);
        const auto found = m_images.constFind(name);
        if (found == m_images.constEnd())
            return std::nullopt;
        return *found;
    }

    // The image kept under `name`: this one, or the one another thread
    // stored first (so its cache key stays the one copies are keyed by).
    QImage insert(const QString &name, const QImage &image)
    {
        const QMutexLocker lock(&m_mutex);
        const auto found = m_images.constFind(name);
        if (found != m_images.constEnd())
            return *found;
        m_images.insert(name, image);
        return image;
    }

    void clear()
    {
        const QMutexLocker lock(&m_mutex);
        m_images.clear();
        // Squeezing gives back the hash's bucket memory as well as its entries.
        m_images.squeeze();
    }

private:
    QMutex m_mutex;
    QHash<QString, QImage> m_images;
};

ImageCache &cache()
{
    static ImageCache images;
    return images;
}

std::atomic<int> &recolorCounter()
{
    // Counts recolourings on any thread; recolorCount reads it.
    static std::atomic<int> count = 0;
    return count;
}

// Every bitmap built here uses this format, so its bytes are red, green, blue, alpha in memory
// order, which the pixel loops index directly.
constexpr QImage::Format rgbaFormat = QImage::Format_RGBA8888_Premultiplied;

} // namespace

std::optional<QImage> RockAsset::load(const QString &name)
{
    const QString file = QStringLiteral("Assets/Tumbolts/") + name + QStringLiteral(".png");
    // The resource path is tried first. A file that exists but fails to decode falls through to
    // the source-tree path.
    for (const QString &path : {QStringLiteral(":/") + file, QStringLiteral(TUMBOLT_SOURCE_DIR "/") + file}) {
        if (!QFile::exists(path))
            continue;
        // Named as PNG: no image format plugin is loaded to guess it.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        QImage image;
        if (reader.read(&image) && !image.isNull())
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> RockAsset::cached(const QString &name)
{
    if (std::optional<QImage> found = cache().find(name))
        return found;
    const std::optional<QImage> image = load(name);
    if (!image)
        return std::nullopt;
    // insert may hand back the image another thread stored first under the same name.
    return cache().insert(name, *image);
}

void RockAsset::releaseCache()
{
    cache().clear();
}

std::optional<QImage> RockAsset::rgbaBitmap(const QImage &image)
{
    // The bitmap's pixel size is the image's size in points, so a 1024-px image at ratio 2 becomes
    // 512 × 512.
    const QSizeF points = image.deviceIndependentSize();
    const int width = int(std::lround(points.width()));
    const int height = int(std::lround(points.height()));
    // A size that rounds below one pixel yields nothing.
    if (width < 1 || height < 1)
        return std::nullopt;
    QImage bitmap(width, height, rgbaFormat);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image);
    painter.end();
    return bitmap;
}

std::optional<QColor> RockAsset::fillColor(const QImage &bitmap)
{
    const QImage rgba = bitmap.format() == rgbaFormat ? bitmap : bitmap.convertToFormat(rgbaFormat);
    std::unordered_map<quint32, int> counts;
    // Sampling every 4th row and column reads 128 × 128 pixels of a 512 × 512 image.
    for (int y = 0; y < rgba.height(); y += 4) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); x += 4) {
            const uchar *p = row + 4 * x;
            // Only fully opaque pixels vote, so edge pixels blended with the clear ground never
            // win.
            if (p[3] != 255)
                continue;
            // Red, green and blue are packed into 24 bits, e.g. (200, 100, 50) → 0xC86432.
            ++counts[quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]];
        }
    }
    if (counts.empty())
        return std::nullopt;
    // Ties go to the smaller key, so the pick never depends on hash order.
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it->second > best->second || (it->second == best->second && it->first < best->first))
            best = it;
    }
    return QColor(int(best->first >> 16), int(best->first >> 8 & 0xFF), int(best->first & 0xFF));
}

std::optional<QImage> RockAsset::recolored(const QImage &image, const QColor &target)
{
    std::optional<QImage> bitmap = rgbaBitmap(image);
    if (!bitmap)
        return std::nullopt;
    const std::optional<QColor> dominant = fillColor(*bitmap);
    if (!dominant)
        return std::nullopt;
    // The dominant red serves as the reference brightness. A red of zero (or NaN) would divide by
    // zero, so it yields nothing.
    const double f = dominant->redF();
    if (!(f > 0) || !target.isValid())
        return std::nullopt;
    ++recolorCounter();
    const QColor rgb = target.toRgb();
    const double tr = rgb.redF(), tg = rgb.greenF(), tb = rgb.blueF();
    for (int y = 0; y < bitmap->height(); ++y) {
        uchar *p = bitmap->scanLine(y);
        for (int x = 0; x < bitmap->width(); ++x, p += 4) {
            // The art is grey: red stands for brightness. A premultiplied
            // channel may not exceed alpha, or the edge pixels turn garish.
            const double k = (p[0] / 255.0) / f;
            const long limit = std::min(255L, long(p[3]));
            p[0] = uchar(std::min(std::lround(tr * k * 255), limit));
            p[1] = uchar(std::min(std::lround(tg * k * 255), limit));
            p[2] = uchar(std::min(std::lround(tb * k * 255), limit));
        }
    }
    return bitmap;
}

QImage RockAsset::bodyImage(RockColor color)
{
    const std::optional<QImage> base = cached(QStringLiteral("tomong-body"));
    if (!base)
        return QImage();
    const std::optional<QString> name = assetName(color);
    if (!name)
        return *base;
    const std::optional<QImage> reference = cached(*name);
    if (!reference)
        return *base;
    // Both images are looked up before the key is checked, so the base and the reference end up
    // cached as well.
    const QString key = QStringLiteral("tomong-body-") + *name;
    if (std::optional<QImage> found = cache().find(key))
        return *found;

    // If the reference loads but recolouring fails, the base is stored under the colour's key and
    // the failure is not retried.
    QImage result = *base;
    if (const auto bitmap = rgbaBitmap(*reference)) {
        // The target is the reference artwork's dominant colour, not a value taken from the
        // RockColor itself.
        if (const auto target = fillColor(*bitmap)) {
            if (auto recoloured = recolored(*base, *target))
                result = *recoloured;
        }
    }
    return cache().insert(key, result);
}

std::optional<QImage> RockAsset::mouthImage(RockExpression expression, RockColor color)
{
    if (expression == RockExpression::none)
        return std::nullopt;
    const QString name = rawValue(expression);
    // Other colours get the artwork as stored. Black rocks get a white fill with a black ring,
    // cached under the name plus "-white".
    if (color != RockColor::black)
        return cached(name);
    const QString key = name + QStringLiteral("-white");
    if (std::optional<QImage> found = cache().find(key))
        return found;
    const std::optional<QImage> mouth = cached(name);
    if (!mouth)
        return std::nullopt;
    return cache().insert(key, outlined(*mouth, Qt::white, Qt::black));
}

namespace {
// The image's coverage in one colour (source-atop fill).
QImage silhouette(const QImage &image, const QColor &color)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(QPointF(0, 0), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The source-atop fill keeps each pixel's alpha and replaces its colour. The rectangle is in
    // points because the painter works in the image's device-independent units.
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
    painter.end();
    return out;
}
} // namespace

QImage RockAsset::outlined(const QImage &image, const QColor &fill, const QColor &stroke)
{
    // The ring's radius is 1.1 % of the width in points, e.g. 5.632 for a 512-pt image.
    const qreal r = 0.011 * image.deviceIndependentSize().width();
    const QImage strokeShape = silhouette(image, stroke);
    const QImage fillShape = silhouette(image, fill);
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Sixteen stroke copies 22.5° apart, each shifted by r, build the ring. The fill drawn last
    // covers the middle, so only the rim shows.
    for (int i = 0; i < 16; ++i) {
        const double theta = i * 22.5 * std::numbers::pi / 180;
        // Angles turn anticlockwise on screen, as they would with y up.
        painter.drawImage(QPointF(r * std::cos(theta), -r * std::sin(theta)), strokeShape);
    }
    painter.drawImage(QPointF(0, 0), fillShape);
    painter.end();
    return out;
}

QImage RockAsset::lineArt(const QImage &image)
{
    // Straight (not premultiplied) RGBA keeps the plain colour in the channels before they are
    // inverted.
    QImage source = image.convertToFormat(QImage::Format_RGBA8888);
    QImage out(source.size(), rgbaFormat);
    out.setDevicePixelRatio(image.devicePixelRatio());
    for (int y = 0; y < source.height(); ++y) {
        const uchar *in = source.constScanLine(y);
        uchar *o = out.scanLine(y);
        for (int x = 0; x < source.width(); ++x, in += 4, o += 4) {
            const double a = in[3] / 255.0;
            // Inverted colour, premultiplied, then its luminance as coverage.
            const double r = (1 - in[0] / 255.0) * a;
            const double g = (1 - in[1] / 255.0) * a;
            const double b = (1 - in[2] / 255.0) * a;
            // Example: an opaque black pixel inverts to (1, 1, 1) and gets alpha 255, and opaque
            // white gets 0. A clear pixel gets 0 whatever its colour, since a = 0.
            const auto alpha = uchar(std::lround(std::clamp(0.2126 * r + 0.7152 * g + 0.0722 * b, 0.0, 1.0) * 255));
            o[0] = o[1] = o[2] = o[3] = alpha; // white at that coverage
        }
    }
    return out;
}

std::optional<QRect> RockAsset::alphaBounds(const QImage &pixels, int threshold)
{
    const bool narrow = pixels.format() == QImage::Format_Alpha8;
    Q_ASSERT(narrow || pixels.depth() == 32);
    // The alpha byte of a 32-bit pixel: the top of the word for Qt's ARGB
    // formats, the last byte for RGBA8888.
    const bool rgba =
        pixels.format() == QImage::Format_RGBA8888 || pixels.format() == QImage::Format_RGBA8888_Premultiplied;
    const auto alpha = [narrow, rgba](const uchar *row, int x) {
        if (narrow)
            return int(row[x]);
        // For Qt's ARGB formats the pixel is read as a whole word, and qAlpha takes its top byte.
        return rgba ? int(row[4 * x + 3]) : qAlpha(reinterpret_cast<const QRgb *>(row)[x]);
    };
    const int width = pixels.width();
    int minX = width, minY = pixels.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *row = pixels.constScanLine(y);
        int first = 0;
        // Each row is scanned inward from both ends, and a row with no pixel above the threshold
        // is skipped.
        while (first < width && alpha(row, first) <= threshold)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        // No bounds check is needed, because the forward scan found a pixel at `first`, so this
        // loop stops at or before it.
        while (alpha(row, last) <= threshold)
            --last;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        // Rows run top to bottom, so the last row holding a pixel is the bottom edge.
        maxY = y;
    }
    // maxX stays −1 only when no row held a pixel.
    if (maxX < 0)
        return std::nullopt;
    // The rectangle built from corner points includes both corners.
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

std::optional<QRect> RockAsset::visibleRect(const QImage &image)
{
    // The artwork as decoded (32-bit with alpha, one pixel per point) is read
    // in place; anything else is first drawn into a bitmap of its points.
    const bool inPlace = image.devicePixelRatio() == 1.0
        && (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied);
    std::optional<QImage> bitmap;
    // The assignment inside the test builds the bitmap and checks it in one step; if no bitmap can
    // be made, the result is nothing.
    if (!inPlace && !(bitmap = rgbaBitmap(image)))
        return std::nullopt;
    // A threshold of 10 ignores faint pixels at the artwork's soft edge.
    return alphaBounds(inPlace ? image : *bitmap, 10);
}

QImage RockAsset::makeMenuBarIcon(const QImage &image, qreal devicePixelRatio)
{
    constexpr qreal side = 22;
    // The square is 22 pt rounded up to whole pixels, e.g. 44 × 44 at ratio 2 or 33 × 33 at ratio
    // 1.5.
    QImage icon(QSize(int(std::ceil(side * devicePixelRatio)), int(std::ceil(side * devicePixelRatio))),
                QImage::Format_ARGB32_Premultiplied);
    icon.setDevicePixelRatio(devicePixelRatio);
    icon.fill(Qt::transparent);
    // A null image gives a clear square.
    if (image.isNull())
        return icon;
    // Visible bounds are in the image's points; the source rectangle is in
    // its pixels.
    const QSizeF points = image.deviceIndependentSize();
    // Without visible pixels the whole image is used.
    const QRectF s = visibleRect(image).value_or(QRect(QPoint(0, 0), points.toSize()));
    // Example: a visible part of 300 × 400 pt gives scale 0.055 and a 16.5 × 22 target at x =
    // 2.75.
    const qreal scale = std::min(side / s.width(), side / s.height());
    const QRectF target((side - s.width() * scale) / 2, (side - s.height() * scale) / 2, s.width() * scale,
                        s.height() * scale);
    const qreal pixels = image.devicePixelRatio();
    // Rounding outward to whole pixels keeps every visible pixel.
    const QRect sourcePixels(QRectF(s.topLeft() * pixels, s.size() * pixels).toAlignedRect());
    // A smooth downscale first: one bilinear step from 512 px would alias.
    const QSize wanted = (target.size() * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    const QImage part = image.copy(sourcePixels).scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, part);
    painter.end();
    return icon;
}

const QImage &RockAsset::tomongEyeImage()
{
    // Loaded on the first call only; a failed load leaves a null image for the rest of the run.
    static const QImage eyes = load(QStringLiteral("tomong-eye")).value_or(QImage());
    return eyes;
}

const QImage &RockAsset::outlineHintImage()
{
    // Built once from the line artwork; if that fails to load, the guide is a null image for good.
    static const QImage guide = [] {
        const std::optional<QImage> line = load(QStringLiteral("tomong-v2-line"));
        return line ? lineArt(*line) : QImage();
    }();
    return guide;
}

QImage RockAsset::menuBarIcon(const RockAppearance &appearance, qreal devicePixelRatio)
{
    // Custom shapes and faces are rendered at twice the density, then trimmed. Stock looks try the
    // ready-made icon, then the colour's own artwork, then "tomong-all".
    if (appearance.customShape || appearance.expression != RockExpression::none) {
        const RockImage rock{44, appearance, 0.5, false, true};
        const QImage rendered = rock.render(2.0);
        if (!rendered.isNull())
            return makeMenuBarIcon(rendered, devicePixelRatio);
    }
    // Decoding the 512 px artwork was most of the time before the icon
    // showed: a stock look's icon was made ahead by rock-art.
    if (const std::optional<QImage> made =
            bakedMenuBarIcon(assetName(appearance.color).value_or(QStringLiteral("tomong-all")), devicePixelRatio))
        return *made;
    if (const std::optional<QString> name = assetName(appearance.color)) {
        if (const std::optional<QImage> own = cached(*name))
            return makeMenuBarIcon(*own, devicePixelRatio);
    }
    return makeMenuBarIcon(cached(QStringLiteral("tomong-all")).value_or(QImage()), devicePixelRatio);
}

QStringList RockAsset::menuBarIconArtwork()
{
    // "tomong-all" comes first, then each colour that has artwork, in allCases order.
    QStringList names{QStringLiteral("tomong-all")};
    for (const RockColor color : allCases<RockColor>()) {
        if (const std::optional<QString> name = assetName(color))
            names.append(*name);
    }
    return names;
}

std::optional<QImage> RockAsset::bakedMenuBarIcon(const QString &artwork, qreal devicePixelRatio)
{
    // Only ratio 2 has ready-made icons. A file that is not 44 × 44 px is rejected, and the icon
    // is then made from the artwork.
    if (devicePixelRatio != 2.0)
        return std::nullopt;
    QImageReader reader(QStringLiteral(":/Assets/TrayIcons/") + artwork + QStringLiteral(".png"), "png");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image) || image.size() != QSize(44, 44))
        return std::nullopt;
    // It gets the same format and ratio as makeMenuBarIcon's output, so it draws at 22 pt.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

int RockAsset::recolorCount()
{
    // Reads the atomic counter's current value.
    return recolorCounter();
}
