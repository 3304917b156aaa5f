/*
 * Checks how RockImage turns a seed, a vary flag and an appearance into pixels. It covers the
 * mirror and tilt picked from the seed, stock art versus a recoloured body with or without a face,
 * custom outlines filled as solid shapes, and how CustomRockView fits a square into a wider frame.
 * The last two tests use RockSpriteCache, which is shared state, so each of them clears it first
 * and then counts sprites and bytes. Every drawing goes onto a transparent canvas, so zero alpha
 * means nothing was painted there.
 */
#include "Render/RockAsset.h"
#include "Render/RockView.h"
#include "Render/Theme.h"

#include <QGuiApplication>
#include <QPainter>

#include "QtTestApplication.h"
#include "SampleOutline.h"

#include <gtest/gtest.h>

namespace {

class RockViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // The fill is needed because a new QImage's pixel data is not initialised, and the tests read
    // zero alpha as "nothing painted here".
    static QImage canvas(QSize size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }

    // Forty points spaced evenly on an ellipse in unit coordinates, centred at (0.5, 0.53) with
    // radii 0.42 and 0.4. At size 100 it spans x 8 to 92 and y 13 to 93, so the pixels tested
    // later at (50, 53) and (36, 50) lie well inside it and (2, 2) lies outside.
    static CustomRockShape roundShape()
    {
        CustomRockShape shape;
        for (int i = 0; i < 40; ++i) {
            const double t = 2 * M_PI * i / 40;
            shape.points.append({0.5 + 0.42 * std::cos(t), 0.53 + 0.4 * std::sin(t)});
        }
        return shape;
    }
};

TEST_F(RockViewTest, SeedMirrorsAndTiltsOnlyWhenVaried)
{
    struct Case {
        double seed;
        bool vary;
        bool mirrored;
        qreal tilt;
    };
    // The table's tilts lie on 14 × (seed − 0.5), and it mirrors only below one half: 0.25 gives
    // −3.5, 0.75 gives +3.5, 0.0 gives −7. With vary off, every seed gives no mirror and no tilt.
    for (const Case c : {Case{0.25, true, true, -3.5}, Case{0.75, true, false, 3.5}, Case{0.5, true, false, 0},
                         Case{0.0, true, true, -7}, Case{0.25, false, false, 0}, Case{0.99, false, false, 0}}) {
        // Default appearance, so only the seed and the vary flag change between cases.
        const RockImage rock{92, {}, c.seed, c.vary, true};
        EXPECT_EQ(rock.isMirrored(), c.mirrored) << c.seed;
        EXPECT_NEAR(rock.tilt(), c.tilt, 1e-9) << c.seed;
    }
}

TEST_F(RockViewTest, MirroredRockIsTheUnmirroredOneFlipped)
{
    const RockAppearance look{TumboltCharacter::tomong, RockColor::blue, RockExpression::smile, std::nullopt};
    // Seed 0.49 mirrors and seed 0.51 does not; both tilt by 0.14° the
    // opposite way, so turn each back before comparing.
    QImage left = canvas(QSize(100, 100)), right = canvas(QSize(100, 100));
    {
        QPainter p(&left);
        RockImage{100, look, 0.49, true, true}.paintDirect(p, QRectF(0, 0, 100, 100), 0.14);
    }
    {
        QPainter p(&right);
        RockImage{100, look, 0.51, true, true}.paintDirect(p, QRectF(0, 0, 100, 100), -0.14);
    }
    // Flipping the unmirrored rock left to right should reproduce the mirrored one, apart from
    // antialiased edges.
    const QImage flipped = right.mirrored(true, false);
    // Counts pixels whose alpha differs by more than 64 out of 255. Fewer than 60 of the 10,000
    // allows for edge pixels that the rotation and the flip round differently.
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing += std::abs(qAlpha(left.pixel(x, y)) - qAlpha(flipped.pixel(x, y))) > 64;
    EXPECT_LT(differing, 60);
}

TEST_F(RockViewTest, StockRocksUseTheirOwnArtAndBodiesWithoutFace)
{
    // With a face, a red rock is the "red" image; without, the recoloured body.
    const QImage withFace =
        RockImage{64, {TumboltCharacter::tomong, RockColor::red, RockExpression::none, std::nullopt}, 0.5, false, true}
            .render(1);
    // The reference is the "red" asset scaled smoothly to 64 by 64 and drawn the same way. One
    // pixel inside the rock must then match exactly.
    QImage expected = canvas(QSize(64, 64));
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, 64, 64),
                    RockAsset::cached("red")->scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    EXPECT_EQ(withFace.pixel(32, 40), expected.pixel(32, 40));

    const QImage noFace =
        RockImage{
            64, {TumboltCharacter::tomong, RockColor::red, RockExpression::scary, std::nullopt}, 0.5, false, false}
            .render(1);
    // No eyes and no mouth: the face area is all body colour, no ink.
    const QColor ink = Theme::ink();
    // Scans x 14 to 49 and y 24 to 43, where a face would sit. A pixel counts as ink when both its
    // red and green are within 30 of Theme::ink, and none may.
    for (int y = 24; y < 44; ++y)
        for (int x = 14; x < 50; ++x) {
            const QColor c = QColor::fromRgba(noFace.pixel(x, y));
            ASSERT_FALSE(std::abs(c.red() - ink.red()) < 30 && std::abs(c.green() - ink.green()) < 30) << x << "," << y;
        }
}

TEST_F(RockViewTest, CustomRockBodyAndFaceAreSeparate)
{
    // With the last flag off there is no face, so the body's centre reads the exact green body
    // colour even though the expression is smile.
    const RockImage bodyOnly{
        100, {TumboltCharacter::tomong, RockColor::green, RockExpression::smile, roundShape()}, 0.5, false, false};
    const QImage image = bodyOnly.render(1);
    EXPECT_EQ(QColor::fromRgba(image.pixel(50, 53)), body(RockColor::green)); // filled, no eyes or mouth
    EXPECT_EQ(QColor::fromRgba(image.pixel(36, 50)), body(RockColor::green));
    // Outside the ellipse, so it must stay fully transparent.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);

    // Under three points there is no body, but the eyes still show.
    CustomRockShape tiny{{{0.1, 0.1}, {0.9, 0.9}}};
    const QImage eyesOnly =
        RockImage{100, {TumboltCharacter::tomong, RockColor::green, RockExpression::none, tiny}, 0.5, false, true}
            .render(1);
    // Every visible pixel must fall inside x 19 to 76 and y 39 to 68, which is only the face area.
    // Nothing is filled across the two points' box from 10 to 90.
    const auto bounds = RockAsset::visibleRect(eyesOnly);
    ASSERT_TRUE(bounds);
    EXPECT_GE(bounds->left(), 19);
    EXPECT_LE(bounds->right(), 76);
    EXPECT_GE(bounds->top(), 39);
    EXPECT_LE(bounds->bottom(), 68);
}

TEST_F(RockViewTest, OutlineDrawnRoundTwiceIsFilledThroughout)
{
    // Odd-even filling would leave everything inside the inner turn clear.
    const RockImage rock{
        100, {TumboltCharacter::tomong, RockColor::blue, RockExpression::none, twiceRoundOutline()}, 0.5, false, false};
    const QImage image = rock.render(1);
    // Each point must read the exact body colour; a single point left clear would show a hole in
    // the fill.
    for (QPoint inside : {QPoint(50, 52), QPoint(50, 70), QPoint(30, 52), QPoint(68, 40)})
        EXPECT_EQ(QColor::fromRgba(image.pixel(inside)), body(RockColor::blue)) << inside.x() << ',' << inside.y();
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
}

TEST_F(RockViewTest, CustomRockViewUsesTheCentredSquareOfItsFrame)
{
    // For a 200 by 100 frame, the centred square runs from x 50 to 150, and every visible pixel
    // must stay within it.
    QImage image = canvas(QSize(200, 100));
    {
        QPainter p(&image);
        CustomRockView{roundShape(), RockColor::blue, true, false}.paint(p, QRectF(0, 0, 200, 100));
    }
    const auto bounds = RockAsset::visibleRect(image);
    ASSERT_TRUE(bounds);
    EXPECT_GE(bounds->left(), 50);
    EXPECT_LE(bounds->right(), 150);
}

TEST_F(RockViewTest, SpritesAreMadeOncePerLookAndAngle)
{
    // The cache is shared across tests, so clearing it makes the counts here depend only on this
    // test.
    RockSpriteCache::clear();
    QImage target = canvas(QSize(400, 400));
    QPainter p(&target);
    const RockAppearance look{};
    qsizetype afterFirst = 0;
    // Each round paints the same three rocks. By the end of round 0 every sprite they need exists,
    // so rounds 1 and 2 must add none.
    for (int round = 0; round < 3; ++round) {
        RockImage{80, look, 0.3, true, false}.paint(p, QPointF(100, 100));
        RockImage{80, look, 0.3, true, false}.paint(p, QPointF(300, 300), 5);
        RockImage{80, look, 0.7, true, false}.paint(p, QPointF(200, 200));
        if (round == 0)
            afterFirst = RockSpriteCache::count();
    }
    EXPECT_EQ(RockSpriteCache::count(), afterFirst); // later frames only blit
    // Seed 0.9 gives a tilt not seen yet, so exactly one more sprite is made.
    RockImage{80, look, 0.9, true, false}.paint(p, QPointF(200, 200));
    EXPECT_EQ(RockSpriteCache::count(), afterFirst + 1); // another tilt, one more sprite
    // The sprite is the rock, centred where asked.
    EXPECT_GT(qAlpha(target.pixel(100, 100)), 200);
    // The three rocks, each 80 across, are centred at (100, 100), (300, 300) and (200, 200), so
    // (100, 300) is clear of all of them.
    EXPECT_EQ(qAlpha(target.pixel(100, 300)), 0);
}

TEST_F(RockViewTest, SpriteCacheStaysWithinItsBudget)
{
    RockSpriteCache::clear();
    // Four hundred seeds, alternating the last flag, ask for far more sprites than the budget
    // holds. The cache must evict to stay within limitBytes while still keeping more than ten.
    for (int i = 0; i < 400; ++i)
        RockImage{90, {}, i / 400.0, true, i % 2 == 0}.sprite(3.0);
    EXPECT_LE(RockSpriteCache::bytes(), RockSpriteCache::limitBytes());
    EXPECT_GT(RockSpriteCache::count(), 10);
}

} // namespace
