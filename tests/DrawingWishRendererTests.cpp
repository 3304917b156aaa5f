#include "Render/DrawingWishRenderer.h"

#include "Render/Theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

DrawingStroke stroke(std::initializer_list<QPointF> points)
{
    DrawingStroke s;
    for (const QPointF &p : points)
        s.points.append({p.x(), p.y()});
    return s;
}

// The drawing painted into a transparent w × h image at a pixel density.
QImage render(const DrawingWishRenderer &renderer, QSize size, qreal dpr = 1)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

// Ink coverage down one pixel column, in points: the summed opacity divided
// by the pixel density. A horizontal line w points wide covers w.
double columnCoverage(const QImage &image, int x)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum / image.devicePixelRatio();
}

bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

QPointF map(const QTransform &t, double x, double y)
{
    return t.map(QPointF(x, y));
}

} // namespace

// MARK: Fitting

TEST(DrawingWishRendererTest, AWideDrawingIsShrunkAndCentredInASquareBox)
{
    // 400 × 100 points: two horizontal lines, at the top and the bottom.
    const DrawingWishRenderer renderer{{stroke({{0, 0}, {400, 0}}), stroke({{0, 100}, {400, 100}})}, true};
    const std::optional<QTransform> t = renderer.fitTransform({100, 100});
    ASSERT_TRUE(t);
    const double k = 100 / 402.8;
    EXPECT_NEAR(t->m11(), k, 1e-12);
    EXPECT_NEAR(t->m22(), k, 1e-12);
    EXPECT_EQ(t->m12(), 0);
    EXPECT_EQ(t->m21(), 0);
    // The grown box (−1.4, −1.4, 402.8, 102.8) fills the width and sits in
    // the middle vertically.
    EXPECT_NEAR(t->dx(), 1.4 * k, 1e-9);
    EXPECT_NEAR(t->dy(), (100 - 102.8 * k) / 2 + 1.4 * k, 1e-9);
    EXPECT_NEAR(map(*t, -1.4, -1.4).x(), 0, 1e-9);
    EXPECT_NEAR(map(*t, 401.4, 101.4).x(), 100, 1e-9);
    EXPECT_NEAR(map(*t, 200, 50).x(), 50, 1e-9);
    EXPECT_NEAR(map(*t, 200, 50).y(), 50, 1e-9);
}

TEST(DrawingWishRendererTest, FittedLinesAreStill1Point4Wide)
{
    const DrawingWishRenderer fitted{{stroke({{0, 0}, {400, 0}}), stroke({{0, 100}, {400, 100}})}, true};
    // At 10 pixels a point, so the antialiased edges hardly matter.
    const QImage image = render(fitted, {100, 100}, 10);
    EXPECT_NEAR(columnCoverage(image, 500), 2 * 1.4, 0.1);
    // And where they are drawn: about 12.7 points above and below the middle.
    const double k = 100 / 402.8;
    const int top = int(std::lround(((100 - 102.8 * k) / 2 + 1.4 * k) * 10));
    EXPECT_GT(qAlpha(image.pixel(500, top)), 200);
    EXPECT_EQ(qAlpha(image.pixel(500, 500)), 0);

    // Unfitted, the same lines are drawn where they were recorded.
    const DrawingWishRenderer asDrawn{{stroke({{0, 20}, {400, 20}})}, false};
    const QImage plain = render(asDrawn, {100, 100}, 10);
    EXPECT_NEAR(columnCoverage(plain, 500), 1.4, 0.1);
    EXPECT_GT(qAlpha(plain.pixel(500, 200)), 200);
}

TEST(DrawingWishRendererTest, ASmallDrawingIsOnlyCentredNeverEnlarged)
{
    const DrawingWishRenderer renderer{{stroke({{10, 10}, {30, 20}})}, true};
    const std::optional<QTransform> t = renderer.fitTransform({100, 100});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m11(), 1);
    EXPECT_EQ(t->m22(), 1);
    // The box (8.6, 8.6, 22.8, 12.8) centred in 100 × 100.
    EXPECT_NEAR(t->dx(), (100 - 22.8) / 2 - 8.6, 1e-9);
    EXPECT_NEAR(t->dy(), (100 - 12.8) / 2 - 8.6, 1e-9);
    EXPECT_NEAR(map(*t, 20, 15).x(), 50, 1e-9);
    EXPECT_NEAR(map(*t, 20, 15).y(), 50, 1e-9);
}

TEST(DrawingWishRendererTest, PointsAtOneSpotMakeA2Point8BoxThatDrawsNothing)
{
    const DrawingWishRenderer renderer{{stroke({{40, 60}}), DrawingStroke{}, stroke({{40, 60}})}, true};
    const std::optional<QTransform> t = renderer.fitTransform({100, 100});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->m11(), 1);
    EXPECT_NEAR(t->dx(), (100 - 2.8) / 2 - 38.6, 1e-9);
    EXPECT_NEAR(t->dy(), (100 - 2.8) / 2 - 58.6, 1e-9);
    EXPECT_NEAR(map(*t, 40, 60).x(), 50, 1e-9);
    EXPECT_TRUE(isBlank(render(renderer, {100, 100}, 2)));
}

TEST(DrawingWishRendererTest, NoTransformWithoutPointsOrRoom)
{
    EXPECT_FALSE(DrawingWishRenderer({}, true).fitTransform({100, 100}));
    EXPECT_FALSE(DrawingWishRenderer({DrawingStroke{}, DrawingStroke{}}, true).fitTransform({100, 100}));
    const DrawingWishRenderer one{{stroke({{0, 0}, {10, 10}})}, true};
    EXPECT_FALSE(one.fitTransform({0, 100}));
    EXPECT_FALSE(one.fitTransform({100, -1}));
    // Without a transform a fitted drawing is drawn where it was recorded.
    const QImage image = render(DrawingWishRenderer{{stroke({{0, 5}, {50, 5}})}, true}, {0, 0});
    EXPECT_TRUE(image.isNull() || isBlank(image));
}

TEST(DrawingWishRendererTest, StrokesWithoutPointsAreSkippedAndContentNeedsAPoint)
{
    const QList<DrawingStroke> strokes{DrawingStroke{}, stroke({{1, 1}}), DrawingStroke{}, stroke({{2, 2}, {3, 3}}),
                                       DrawingStroke{}};
    EXPECT_TRUE(DrawingWishRenderer::hasContent(strokes));
    EXPECT_EQ(DrawingWishRenderer::nonEmpty(strokes),
              (QList<DrawingStroke>{stroke({{1, 1}}), stroke({{2, 2}, {3, 3}})}));
    EXPECT_FALSE(DrawingWishRenderer::hasContent({DrawingStroke{}, DrawingStroke{}}));
    EXPECT_FALSE(DrawingWishRenderer::hasContent({}));
}
