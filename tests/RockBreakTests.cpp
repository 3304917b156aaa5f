/*
 * Checks the rock-breaking visuals by painting them into offscreen images and comparing pixels. A
 * crack overlay must be the same for the same seed and must change with the seed. It must grow
 * with each tap stage and stay inside the rock. A shatter burst must fall and fade to nothing by
 * its end. The Shake offset curve is checked at its peaks and at both ends.
 */
#include "Render/RockBreak.h"

#include <QGuiApplication>
#include <QMap>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QImage draw(const std::function<void(QPainter &)> &paint)
{
    // A premultiplied image filled with transparency has zero alpha everywhere until painted, so
    // image equality and coverage counts see only what `paint` drew.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    return image;
}

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

QImage cracks(int stage, double seed)
{
    // The 92-wide rock box at (54, 54) is centred on (100, 100), the point the centre and radius
    // checks use.
    return draw([&](QPainter &p) { RockCrackOverlay{stage, seed, 92}.paint(p, QRectF(54, 54, 92, 92)); });
}

QImage burst(double seed, qreal progress)
{
    return draw([&](QPainter &p) {
        // The burst box, 8 to 192, is centred on the same point, leaving room for shards to
        // spread.
        ShatterBurst{92, QColor(174, 220, 247), seed}.paint(p, QRectF(8, 8, 184, 184), progress);
    });
}

TEST(RockBreak, SameWishCracksAndBurstsTheSameWay)
{
    EXPECT_EQ(cracks(3, 0.42), cracks(3, 0.42));
    // A seed change of only 0.01 must already change the picture.
    EXPECT_NE(cracks(3, 0.42), cracks(3, 0.43));
    EXPECT_EQ(burst(0.42, 0.3), burst(0.42, 0.3));
    EXPECT_NE(burst(0.42, 0.3), burst(0.9, 0.3));
}

TEST(RockBreak, EachTapAddsCracks)
{
    // Stage zero draws no cracks at all.
    EXPECT_EQ(inkedPixels(cracks(0, 0.5)), 0);
    int previous = 0;
    for (int stage = 1; stage <= 3; ++stage) {
        const int inked = inkedPixels(cracks(stage, 0.5));
        EXPECT_GT(inked, previous) << stage;
        previous = inked;
    }
    // More taps than three draw no more rays, only thicker lines.
    EXPECT_GE(inkedPixels(cracks(4, 0.5)), previous);
}

TEST(RockBreak, CracksStartAtTheCentreAndStayInTheRock)
{
    const QImage image = cracks(3, 0.77);
    EXPECT_GT(qAlpha(image.pixel(100, 100)), 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                // Half the rock size is 46; with the 1.15 margin no inked pixel may lie 52.9 or
                // more from the centre.
                ASSERT_LT(std::hypot(x - 100.0, y - 100.0), 46 * 1.15) << x << "," << y;
            }
}

TEST(RockBreak, BurstSpreadsFallsAndFades)
{
    const QImage start = burst(0.5, 0.0), half = burst(0.5, 0.5), end = burst(0.5, 1.0);
    EXPECT_GT(inkedPixels(start), 0);
    EXPECT_EQ(inkedPixels(end), 0);
    // Half way, the shards are half transparent (their insides, the most
    // common coverage) and have moved out and down.
    QMap<int, int> alphas;
    qreal sumY = 0, count = 0, sumStartY = 0, startCount = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            if (qAlpha(half.pixel(x, y)) > 0) {
                ++alphas[qAlpha(half.pixel(x, y))];
                sumY += y;
                ++count;
            }
            if (qAlpha(start.pixel(x, y)) > 0) {
                sumStartY += y;
                ++startCount;
            }
        }
    int common = 0;
    for (auto it = alphas.begin(); it != alphas.end(); ++it)
        if (it.value() > alphas.value(common))
            common = it.key();
    // The search starts at key 0, which never occurs because only alpha above zero is counted, so
    // the first real key always wins the first comparison.
    EXPECT_NEAR(common, 128, 2);
    // Screen y grows downward, so a larger mean row means the shards have moved down.
    EXPECT_GT(sumY / count, sumStartY / startCount);
}

TEST(RockBreak, ShakeWobblesThreeTimesAndEndsCentred)
{
    const Shake shake{0.09 * 92, 3};
    EXPECT_NEAR(shake.offset(0), 0, 1e-12);
    // Three wobbles over the unit time give each a third, so the first peak comes at a quarter of
    // that, 1/12, with amplitude 0.09 × 92 = 8.28.
    EXPECT_NEAR(shake.offset(1.0 / 12), 0.09 * 92, 1e-9);
    EXPECT_NEAR(shake.offset(3.0 / 12), -0.09 * 92, 1e-9);
    EXPECT_NEAR(shake.offset(1), 0, 1e-9);
    // A default Shake gives no offset at any time.
    EXPECT_EQ(Shake{}.offset(0.3), 0);
}

} // namespace
