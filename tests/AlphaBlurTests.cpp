/*
 * Checks AlphaBlur against a blur written the plain way. The first test blurs twelve pictures,
 * drawn shapes, seeded noise, fully clear, fully opaque and radius 0, with both and demands
 * identical Alpha8 images pixel by pixel, reporting the first pixel that differs. The second
 * checks that a blurred square spreads no further than three radii and loses little of its summed
 * alpha. picture() paints with a fixed translucent brush on a transparent image; noise() fills
 * every pixel with a random level from a given seed.
 */
#include "Render/AlphaBlur.h"

#include "QtTestApplication.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The blur written the plain way: every window summed anew, edges repeated
// by clamping, three passes of rows then columns.
QImage plainBlur(const QImage &image, int radius)
{
    // Works on the alpha channel alone; with a radius of 0 or less that channel is returned
    // unblurred, which the "no radius" case expects from AlphaBlur too.
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    if (radius <= 0)
        return alpha;
    // span is the window width: radius 3 gives 7 pixels.
    const int w = alpha.width(), h = alpha.height(), span = 2 * radius + 1;
    // int buffers keep each window's sum exact; rows holds a pass's horizontal result, now the
    // image between passes.
    std::vector<int> now(size_t(w * h)), rows(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            now[size_t(y * w + x)] = alpha.constScanLine(y)[x];
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += now[size_t(y * w + std::clamp(x + k, 0, w - 1))];
                // Integer division rounds down, e.g. a sum of 1000 over a span of 7 gives 142; the
                // blur under test must give the same value to the last pixel.
                rows[size_t(y * w + x)] = sum / span;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += rows[size_t(std::clamp(y + k, 0, h - 1) * w + x)];
                now[size_t(y * w + x)] = sum / span;
            }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha.scanLine(y)[x] = uchar(now[size_t(y * w + x)]);
    return alpha;
}

QImage picture(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Transparent first, so only what draw paints carries alpha.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Alpha 230, so drawn shapes are translucent rather than full.
    painter.setBrush(QColor(40, 30, 20, 230));
    draw(painter);
    return image;
}

QImage noise(QSize size, unsigned seed)
{
    QImage image(size, QImage::Format_Alpha8);
    // A fixed seed gives the same noise on every run, so a failure repeats.
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.scanLine(y)[x] = uchar(random() % 256);
    return image;
}

// Where two Alpha8 pictures first differ, or nothing.
std::string firstDifference(const QImage &a, const QImage &b)
{
    // Returns an empty string when the pictures match, so comparing with "" passes, and otherwise
    // names the pixel and both values in the failure.
    if (a.size() != b.size() || a.format() != b.format())
        return "the size or format differs";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.constScanLine(y)[x] != b.constScanLine(y)[x])
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": "
                    + std::to_string(a.constScanLine(y)[x]) + " where " + std::to_string(b.constScanLine(y)[x]);
    return {};
}

TEST(AlphaBlur, GivesThePlainBlurToTheLastPixel)
{
    QtTestApplication::ensure();
    struct Case {
        const char *name;
        QImage image;
        int radius;
    };
    const Case cases[] = {
        {"a rock in the middle", picture({60, 50}, [](QPainter &p) { p.drawEllipse(QRectF(18, 14, 24, 19)); }), 3},
        {"a shape past every edge", picture({37, 23}, [](QPainter &p) { p.drawEllipse(QRectF(-6, -4, 50, 31)); }), 4},
        {"one pixel in a corner", picture({31, 17}, [](QPainter &p) { p.fillRect(QRect(30, 16, 1, 1), Qt::black); }),
         2},
        {"near an edge, far from the rest", picture({80, 41}, [](QPainter &p) { p.drawEllipse(QRectF(1, 3, 9, 30)); }),
         5},
        {"a radius wider than the picture", picture({9, 7}, [](QPainter &p) { p.drawRect(QRectF(2.5, 1, 3, 4)); }), 20},
        {"noise", noise({41, 29}, 1), 1},
        {"noise, wider", noise({64, 48}, 2), 6},
        {"noise, the widest window the multiply covers", noise({200, 30}, 3), 90},
        {"noise, a window that divides", noise({200, 30}, 4), 91},
        {"fully clear", picture({20, 20}, [](QPainter &) {}), 3},
        {"fully opaque", picture({20, 20}, [](QPainter &p) { p.fillRect(QRect(0, 0, 20, 20), Qt::black); }), 3},
        {"no radius", picture({20, 20}, [](QPainter &p) { p.drawEllipse(QRectF(3, 3, 9, 9)); }), 0},
    };
    for (const Case &c : cases) {
        // The case name is streamed into the failure, so the failing picture is known.
        const QImage blurred = AlphaBlur{c.radius}.blurred(c.image);
        EXPECT_EQ(firstDifference(blurred, plainBlur(c.image, c.radius)), "") << c.name;
    }
}

TEST(AlphaBlur, SpreadsAShapeAndKeepsItsMass)
{
    QtTestApplication::ensure();
    const QImage dot = picture({40, 40}, [](QPainter &p) { p.fillRect(QRect(18, 18, 4, 4), Qt::black); });
    const QImage blurred = AlphaBlur{2}.blurred(dot);
    // Three passes of radius 2 reach at most 6 pixels out.
    EXPECT_GT(blurred.pixelColor(15, 20).alpha(), 0);
    EXPECT_GT(blurred.pixelColor(20, 24).alpha(), 0);
    EXPECT_EQ(blurred.pixelColor(11, 20).alpha(), 0);
    EXPECT_EQ(blurred.pixelColor(20, 28).alpha(), 0);
    // The centre falls below 255 because clear pixels around the square are averaged in.
    EXPECT_LT(blurred.pixelColor(20, 20).alpha(), 255);
    // Before the blur the square's 16 pixels at 255 sum to 4080; afterwards the sum may only fall,
    // and by less than a quarter.
    qint64 before = 16 * 255, after = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            after += blurred.constScanLine(y)[x];
    // Each rounding down loses less than one level per pixel and pass.
    EXPECT_LE(after, before);
    EXPECT_GT(after, before * 3 / 4);
}

} // namespace
