/*
 * Tests the image helpers behind the rock drawings. They cover dominant-colour sampling,
 * recolouring by the red channel, alpha-thresholded visible bounds, outlining, line-art masks,
 * per-colour mouth and body images with their caches, and menu bar icons both made on the fly and
 * baked ahead. Each test builds small images with `filled`, passes them through one RockAsset
 * function and reads the result back with `pixel`. The cache checks compare `cacheKey()` values,
 * so equal keys mean the very same image data was handed back rather than a fresh one.
 */
#include "Render/RockAsset.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace {

class RockAssetTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every test finds the application object in
    // place.
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // Every test image starts in premultiplied ARGB32.
    static QImage filled(int w, int h, QColor color)
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(color);
        return image;
    }

    // QImage::pixel returns unpremultiplied ARGB, so colours compare by their straight values even
    // on premultiplied images.
    static QColor pixel(const QImage &image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }
};

TEST_F(RockAssetTest, DominantColourCountsOnlyOpaqueSampledPixels)
{
    // The sampling grid of a 16×16 image has 16 points, (0,0) to (12,12) in steps of 4. With (0,0)
    // made translucent, 15 samples remain, all (10,20,30), while the 240 orange pixels lie between
    // them.
    QImage image = filled(16, 16, QColor(10, 20, 30));
    // Off the sampling grid (every 4th row and column): never counted.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x % 4 != 0 || y % 4 != 0)
                image.setPixelColor(x, y, QColor(200, 100, 0));
    // On the grid but translucent: skipped.
    image.setPixelColor(0, 0, QColor(200, 100, 0, 254));
    const auto colour = RockAsset::fillColor(*RockAsset::rgbaBitmap(image));
    ASSERT_TRUE(colour);
    EXPECT_EQ(*colour, QColor(10, 20, 30));

    // A wholly half-transparent image has no opaque sample, so there is no colour, and a null
    // image yields no bitmap at all.
    EXPECT_FALSE(RockAsset::fillColor(filled(8, 8, QColor(0, 0, 0, 128))));
    EXPECT_FALSE(RockAsset::rgbaBitmap(QImage()));
}

TEST_F(RockAssetTest, RecolouringScalesByRedAndClipsAt255)
{
    QImage grey = filled(8, 8, QColor(200, 200, 200));
    grey.setPixelColor(1, 1, QColor(255, 255, 255)); // brighter than the body
    grey.setPixelColor(2, 1, QColor(100, 100, 100)); // shade
    grey.setPixelColor(3, 1, QColor(100, 100, 100, 0));
    // Each pixel is scaled by its red over the body's red of 200. White gives 255/200 = 1.275, so
    // 250, 236 and 150 become 318, 301 and 191, and the first two clip to 255. The shade gives
    // 100/200 = 0.5, which is (125,118,75).
    const auto result = RockAsset::recolored(grey, QColor(250, 236, 150));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), grey.size());
    const QImage out = result->convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(pixel(out, 5, 5), QColor(250, 236, 150)); // the body: exactly the target
    EXPECT_EQ(pixel(out, 1, 1), QColor(255, 255, 191)); // 1.275 × target, clipped
    EXPECT_EQ(pixel(out, 2, 1), QColor(125, 118, 75));  // half as bright
    EXPECT_EQ(qAlpha(out.pixel(3, 1)), 0);              // alpha kept

    // An edge pixel, half covered and brighter than the body, stays a valid
    // premultiplied pixel: no channel above its alpha.
    QImage edge = filled(8, 8, QColor(200, 200, 200));
    edge.setPixelColor(4, 4, QColor(255, 255, 255, 128));
    const QImage tinted =
        RockAsset::recolored(edge, QColor(250, 236, 150))->convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // Row 4, byte offset 4 × 4: pixel x = 4 at four bytes per pixel.
    const uchar *px = tinted.constScanLine(4) + 4 * 4;
    EXPECT_EQ(px[3], 128);
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(px[c], px[3]) << c;

    // A body red of 0 leaves nothing to divide by, and a fully transparent image has no body, so
    // both give no image.
    EXPECT_FALSE(RockAsset::recolored(filled(8, 8, QColor(0, 90, 90)), Qt::red)); // no red to scale by
    EXPECT_FALSE(RockAsset::recolored(filled(8, 8, Qt::transparent), Qt::red));
}

TEST_F(RockAssetTest, VisibleBoundsIgnoreFaintPixels)
{
    // Alpha 10 counts as empty and 11 as visible. The bounds are inclusive corners: (3,4) from the
    // alpha-11 pixel and (12,7) from the opaque one.
    QImage image = filled(20, 10, Qt::transparent);
    for (int x = 0; x < 20; ++x)
        image.setPixelColor(x, 0, QColor(0, 0, 0, 10)); // faint: empty
    image.setPixelColor(3, 4, QColor(0, 0, 0, 11));
    image.setPixelColor(12, 7, QColor(0, 0, 0, 255));
    EXPECT_EQ(RockAsset::visibleRect(image), QRect(QPoint(3, 4), QPoint(12, 7)));
    EXPECT_FALSE(RockAsset::visibleRect(filled(5, 5, QColor(0, 0, 0, 10))));
}

TEST_F(RockAssetTest, VisibleBoundsReadInPlaceMatchTheDrawnBitmap)
{
    // The decoded artwork is read in place; every other image is drawn into
    // a bitmap first. Both must find the same bounds, edges included.
    QImage edges = filled(9, 6, Qt::transparent);
    edges.setPixelColor(8, 5, QColor(0, 0, 0, 11));
    edges.setPixelColor(0, 2, QColor(255, 255, 255, 200));
    QImage single = filled(4, 4, Qt::transparent);
    single.setPixelColor(2, 1, QColor(10, 20, 30, 11));
    QList<QImage> images{edges, single, filled(3, 3, QColor(0, 0, 0, 10)), filled(3, 3, Qt::black)};
    // Fails outright if the artwork resources are not built into the test.
    const QFileInfoList art = QDir(QStringLiteral(":/Assets/Tumbolts")).entryInfoList({QStringLiteral("*.png")});
    ASSERT_FALSE(art.isEmpty());
    for (const QFileInfo &file : art)
        images.append(QImage(file.filePath()));
    for (const QImage &image : images) {
        const auto drawn = RockAsset::visibleRect(image.convertToFormat(QImage::Format_RGBA8888_Premultiplied));
        // The width streamed on failure tells which of the images disagreed.
        for (const QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied})
            EXPECT_EQ(RockAsset::visibleRect(image.convertToFormat(format)), drawn) << image.size().width();
    }
    // At twice the density the bounds stay in points.
    QImage dense = filled(18, 12, Qt::transparent);
    // The 4×4 square covers pixels 10–13 by 4–7. At a ratio of 2 that is points 5–6 by 2–3,
    // rounded inward to whole points.
    QPainter(&dense).fillRect(QRect(10, 4, 4, 4), Qt::black);
    dense.setDevicePixelRatio(2.0);
    EXPECT_EQ(RockAsset::visibleRect(dense), QRect(QPoint(5, 2), QPoint(6, 3)));
}

TEST_F(RockAssetTest, OutlinedShapeIsRingedAllRound)
{
    QImage square = filled(200, 200, Qt::transparent);
    QPainter(&square).fillRect(QRect(50, 50, 100, 100), Qt::blue);
    // The 100-pixel square spans pixels 50–149, and its inside takes the fill colour.
    const QImage out = RockAsset::outlined(square, Qt::white, Qt::black);
    EXPECT_EQ(pixel(out, 100, 100), QColor(Qt::white));
    // The ring is 2.2 px wide (1.1 % of 200): just outside each edge, black.
    for (QPoint p : {QPoint(48, 100), QPoint(151, 100), QPoint(100, 48), QPoint(100, 151)})
        EXPECT_EQ(pixel(out, p.x(), p.y()), QColor(Qt::black)) << p.x() << "," << p.y();
    // Five pixels beyond each edge lie past the ring and stay fully transparent.
    for (QPoint p : {QPoint(45, 100), QPoint(155, 100), QPoint(100, 45), QPoint(100, 155)})
        EXPECT_EQ(qAlpha(out.pixel(p)), 0) << p.x() << "," << p.y();
}

TEST_F(RockAssetTest, LineArtBecomesAMaskOfTheLines)
{
    // The mask's alpha is the darkness of each pixel. Black ink gives 255, white paper gives 0,
    // and grey 128 gives about 255 − 128 = 127, with one step allowed for rounding. A transparent
    // source pixel stays transparent.
    QImage art = filled(4, 1, Qt::transparent);
    art.setPixelColor(0, 0, QColor(0, 0, 0));       // ink line
    art.setPixelColor(1, 0, QColor(255, 255, 255)); // paper
    art.setPixelColor(2, 0, QColor(128, 128, 128)); // half tone
    const QImage mask = RockAsset::lineArt(art).convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(qAlpha(mask.pixel(0, 0)), 255);
    EXPECT_EQ(pixel(mask, 0, 0), QColor(Qt::white));
    EXPECT_EQ(qAlpha(mask.pixel(1, 0)), 0);
    EXPECT_NEAR(qAlpha(mask.pixel(2, 0)), 127, 1);
    EXPECT_EQ(qAlpha(mask.pixel(3, 0)), 0);
}

TEST_F(RockAssetTest, MouthsByExpressionAndColour)
{
    // Without an expression no colour has a mouth.
    for (RockColor colour : allCases<RockColor>())
        EXPECT_FALSE(RockAsset::mouthImage(RockExpression::none, colour));
    const auto plain = RockAsset::mouthImage(RockExpression::smile, RockColor::red);
    ASSERT_TRUE(plain);
    // For red the stored "smile" art itself is returned, not a copy or a recolouring.
    EXPECT_EQ(plain->cacheKey(), RockAsset::cached("smile")->cacheKey());

    const auto white = RockAsset::mouthImage(RockExpression::smile, RockColor::black);
    ASSERT_TRUE(white);
    // The black rock gets a different, derived mouth, and asking again returns that same image, so
    // it is built once.
    EXPECT_NE(white->cacheKey(), plain->cacheKey());
    EXPECT_EQ(RockAsset::mouthImage(RockExpression::smile, RockColor::black)->cacheKey(), white->cacheKey());
    // The mouth's opaque middle turns white; the ring around it is black.
    const QImage out = white->convertToFormat(QImage::Format_RGBA8888);
    // Only the visible bounds are scanned, and only exact pure white and pure black pixels are
    // counted.
    const QRect bounds = *RockAsset::visibleRect(*white);
    int whitePixels = 0, blackPixels = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x) {
            const QColor c = pixel(out, x, y);
            whitePixels += c == QColor(Qt::white);
            blackPixels += c == QColor(Qt::black);
        }
    EXPECT_GT(whitePixels, 20);
    EXPECT_GT(blackPixels, 20);
}

TEST_F(RockAssetTest, BodiesAreRecolouredOnceAndMatchTheColouredArt)
{
    const QImage original = RockAsset::bodyImage(RockColor::original);
    ASSERT_FALSE(original.isNull());
    // The original colour hands back the stored body art unchanged.
    EXPECT_EQ(original.cacheKey(), RockAsset::cached("tomong-body")->cacheKey());

    const QImage red = RockAsset::bodyImage(RockColor::red);
    // Counter snapshot after red's body exists. The repeat call must return the same image without
    // another recolouring.
    const int made = RockAsset::recolorCount();
    EXPECT_EQ(RockAsset::bodyImage(RockColor::red).cacheKey(), red.cacheKey());
    EXPECT_EQ(RockAsset::recolorCount(), made);
    // The recoloured body's dominant colour is the red rock's body colour.
    EXPECT_EQ(RockAsset::fillColor(*RockAsset::rgbaBitmap(red)), body(RockColor::red));
    // Every colour's body, the original included, must sample to that colour's body colour. The
    // raw value names the failing colour.
    for (RockColor colour : allCases<RockColor>())
        EXPECT_EQ(RockAsset::fillColor(*RockAsset::rgbaBitmap(RockAsset::bodyImage(colour))), body(colour))
            << rawValue(colour).toStdString();
}

TEST_F(RockAssetTest, MenuBarIconIsTrimmedScaledAndCentred)
{
    QImage corner = filled(100, 100, Qt::transparent);
    // A 20×10 shape in one corner is trimmed to its bounds and scaled into a 22-point square. At
    // ratio 2 that is 44 pixels, so the width fills columns 0–43. The height becomes 10/20 × 44 =
    // 22 pixels, centred near row 21.5.
    QPainter(&corner).fillRect(QRect(0, 0, 20, 10), Qt::black); // wider than tall
    const QImage icon = RockAsset::makeMenuBarIcon(corner, 2.0);
    EXPECT_EQ(icon.size(), QSize(44, 44));
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(22, 22));
    QImage pixels = icon.copy();
    // The copy is reset to ratio 1 so that visibleRect reports pixels, not points.
    pixels.setDevicePixelRatio(1);
    const auto bounds = RockAsset::visibleRect(pixels);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->left(), 0);
    EXPECT_EQ(bounds->right(), 43);
    EXPECT_NEAR(bounds->center().y(), 21.5, 1);

    // Nothing visible: the whole image is scaled, nothing breaks.
    const QImage empty = RockAsset::makeMenuBarIcon(filled(30, 30, Qt::transparent), 1.0);
    // 22 points at ratio 1 is 22 pixels, with no visible pixel inside.
    EXPECT_EQ(empty.size(), QSize(22, 22));
    EXPECT_FALSE(RockAsset::visibleRect(empty));

    // A plain stock look uses the colour's own art without rendering a rock.
    const RockAppearance red{TumboltCharacter::tomong, RockColor::red, RockExpression::none, std::nullopt};
    // A stock red look with no expression uses the "red" art, and a default look uses
    // "tomong-all".
    EXPECT_EQ(RockAsset::menuBarIcon(red, 2.0), RockAsset::makeMenuBarIcon(*RockAsset::cached("red"), 2.0));
    const RockAppearance original{};
    EXPECT_EQ(RockAsset::menuBarIcon(original, 1.0), RockAsset::makeMenuBarIcon(*RockAsset::cached("tomong-all"), 1.0));
}

TEST_F(RockAssetTest, TrayIconsMadeAheadMatchTheArtwork)
{
    // Stale ones (the artwork or the drawing changed): rock-art --tray-icons
    // Assets/TrayIcons makes them again.
    for (const QString &name : RockAsset::menuBarIconArtwork()) {
        // Each listed artwork has a baked icon at ratio 2 that matches a fresh one in format,
        // ratio and every pixel. None exists at ratio 1.
        const std::optional<QImage> baked = RockAsset::bakedMenuBarIcon(name, 2.0);
        ASSERT_TRUE(baked) << qPrintable(name);
        const QImage made = RockAsset::makeMenuBarIcon(*RockAsset::cached(name), 2.0);
        EXPECT_EQ(baked->format(), made.format()) << qPrintable(name);
        EXPECT_EQ(baked->devicePixelRatio(), made.devicePixelRatio()) << qPrintable(name);
        EXPECT_EQ(*baked, made) << qPrintable(name);
        EXPECT_FALSE(RockAsset::bakedMenuBarIcon(name, 1.0)) << qPrintable(name);
    }
    // Every stock colour finds its own; a drawn look is made as before.
    for (const RockColor colour : allCases<RockColor>()) {
        // Colours without art of their own fall back to "tomong-all".
        const QString art = assetName(colour).value_or(QStringLiteral("tomong-all"));
        const RockAppearance look{TumboltCharacter::tomong, colour, RockExpression::none, std::nullopt};
        EXPECT_EQ(RockAsset::menuBarIcon(look, 2.0), RockAsset::makeMenuBarIcon(*RockAsset::cached(art), 2.0))
            << qPrintable(art);
    }
}

} // namespace
