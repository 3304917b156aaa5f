#include "Render/PileSprite.h"

#include "Render/AlphaBlur.h"
#include "Render/RockAsset.h"
#include "Render/Theme.h"

#include <QCoreApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

// A clip in points that holds every pixel of `pixels` with a margin of two,
// so whatever the clip's rounding, the pixels inside are drawn as without it.
QRectF clipAround(const QRectF &pixels, qreal dpr)
{
    const QRectF grown = pixels.adjusted(-2, -2, 2, 2);
    return QRectF(grown.topLeft() / dpr, grown.size() / dpr);
}

// The threads that make sprites beside the UI thread. Not Qt's global pool:
// Qt splits a large blend over several threads unless it is called from a
// thread of that pool, and a smooth turn done whole can round a pixel
// differently from a split one; a sprite must come out the same wherever it
// is made.
QThreadPool &spriteMakers()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool(QCoreApplication::instance());
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        // Sprites come in bursts (a frame that lacks them), then not for
        // long; an idle maker goes soon, before the panel's memory relief
        // trims the heap, rather than keep its memory all day.
        made->setExpiryTimeout(1000);
        return made;
    }();
    return *pool;
}

} // namespace

QByteArray PileSprite::key() const
{
    return rock.spriteKey(density) + "|pile|" + QByteArray::number(qlonglong(std::lround(lean * 4)));
}

QImage PileSprite::make() const
{
    // Most of the square is clear, and the shading and the shadow leave a
    // clear pixel clear where nothing visible is near: both work only on the
    // part that can change.
    const qreal dpr = density;
    const qreal side = rock.spriteSide();
    const qreal size = rock.size;
    QImage shaded = rock.renderSprite(dpr);
    const std::optional<QRect> visible = RockAsset::alphaBounds(shaded, 0);
    if (!visible)
        return RockSpriteCache::trimmed(shaded);
    {
        // Source-atop keeps clear pixels clear. The shade runs straight
        // down, so where the clip starts a row does not change it.
        QPainter painter(&shaded);
        painter.setClipRect(clipAround(*visible, dpr));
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
        // No clip here, though most of the square stays clear: Qt splits a
        // smooth turn over threads by its rows, and another split can round a
        // pixel differently.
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
        // The shadow is the ink where the blurred mask is; it is made over
        // the mask's visible part alone, pixel for pixel, then placed.
        QImage shadowMask = AlphaBlur{int(std::lround(size * 0.035 * dpr))}.blurred(leaning);
        QImage shadow(leaning.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(dpr);
        shadow.fill(Qt::transparent);
        if (const std::optional<QRect> soft = RockAsset::alphaBounds(shadowMask, 0)) {
            QColor ink = Theme::ink();
            ink.setAlphaF(0.15);
            QImage part(soft->size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(ink);
            QPainter tint(&part);
            tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QImage mask = shadowMask.copy(*soft).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            mask.setDevicePixelRatio(1);
            tint.drawImage(QPoint(0, 0), mask);
            tint.end();
            for (int y = 0; y < part.height(); ++y)
                std::copy_n(part.constScanLine(y), part.bytesPerLine(),
                            shadow.scanLine(soft->top() + y) + soft->left() * 4);
        }

        QPainter painter(&sprite);
        painter.drawImage(QPointF(0, size * 0.055), shadow);
        painter.drawImage(QPointF(0, 0), leaning);
    }
    return RockSpriteCache::trimmed(sprite);
}

std::vector<QImage> PileSprite::cachedAll(const std::vector<PileSprite> &sprites)
{
    std::vector<QImage> images(sprites.size());
    // Each missing sprite once, with every place that asks for it.
    std::vector<std::pair<QByteArray, std::vector<size_t>>> missing;
    QHash<QByteArray, size_t> missingIndex;
    for (size_t i = 0; i < sprites.size(); ++i) {
        QByteArray name = sprites[i].key();
        if (const auto known = missingIndex.constFind(name); known != missingIndex.constEnd()) {
            missing[*known].second.push_back(i);
        } else if (std::optional<QImage> found = RockSpriteCache::find(name)) {
            images[i] = std::move(*found);
        } else {
            missingIndex.insert(name, missing.size());
            missing.push_back({std::move(name), {i}});
        }
    }
    std::atomic<size_t> next = 0;
    const auto make = [&] {
        for (size_t m = next++; m < missing.size(); m = next++) {
            const auto &[name, places] = missing[m];
            const QImage made = RockSpriteCache::insert(name, sprites[places.front()].make());
            for (size_t i : places)
                images[i] = made;
        }
    };
    // Only helpers that start now are waited for; a busy pool leaves the
    // work to this thread.
    QSemaphore finished;
    int helpers = 0;
    const int wanted = int(std::min<size_t>(size_t(spriteMakers().maxThreadCount()), missing.size() / 2));
    for (int i = 0; i < wanted; ++i) {
        const bool started = spriteMakers().tryStart([&] {
            make();
            finished.release();
        });
        helpers += started ? 1 : 0;
    }
    make();
    finished.acquire(helpers);
    return images;
}
