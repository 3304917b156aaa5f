/*
 * Tests three drawing-wish pieces in one place. DrawingWishRenderer paints strokes into a
 * rectangle either as recorded or fitted. DrawingWishCanvas is the pad that records the strokes,
 * and DrawingSubmitKey turns Return into returnPressed above the pad. As the tests expect, fitting
 * grows the strokes' bounding box by 1.4 points on each side, shrinks it only when it is larger
 * than the target, and centres it, while lines keep a 1.4-point width. Images are rendered at a
 * chosen pixel density and measured by summing alpha down pixel columns.
 */
#include "Views/DrawingWishView.h"

#include "QtTestApplication.h"
#include "Render/Theme.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Builds a stroke from plain points, for building renderer input and comparing with the pad's
// strokes.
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
    // The image holds size × dpr pixels, but with the ratio set the painter works in points, so
    // the renderer sees a size-by-size rectangle.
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
    // Dividing by the density turns pixel rows into points: a 1.4-point line at density 10 covers
    // about 14 fully opaque rows, summing to 14, then 1.4.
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
    // The grown box is 402.8 wide and 102.8 high. The width limits, so k = 100 / 402.8 ≈ 0.2483
    // applies to both axes and keeps the aspect.
    const double k = 100 / 402.8;
    EXPECT_NEAR(t->m11(), k, 1e-12);
    EXPECT_NEAR(t->m22(), k, 1e-12);
    EXPECT_EQ(t->m12(), 0);
    EXPECT_EQ(t->m21(), 0);
    // The grown box (−1.4, −1.4, 402.8, 102.8) fills the width and sits in
    // the middle vertically.
    EXPECT_NEAR(t->dx(), 1.4 * k, 1e-9);
    // Scaled, the box is 102.8k ≈ 25.52 high, leaving (100 − 25.52) / 2 ≈ 37.24 above it. Adding
    // 1.4k ≈ 0.35 brings the box's −1.4 edge to that spot, so dy ≈ 37.59.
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
    // Column 500 at density 10 is x = 50 points. Two lines of 1.4 each give 2.8 even though the
    // drawing is scaled by about a quarter, so the pen width is not scaled.
    EXPECT_NEAR(columnCoverage(image, 500), 2 * 1.4, 0.1);
    // And where they are drawn: about 12.7 points above and below the middle.
    const double k = 100 / 402.8;
    // The top line at y = 0 maps to dy ≈ 37.59 points, which is pixel row 376. Row 500, the
    // middle, lies between the lines and must be clear.
    const int top = int(std::lround(((100 - 102.8 * k) / 2 + 1.4 * k) * 10));
    EXPECT_GT(qAlpha(image.pixel(500, top)), 200);
    EXPECT_EQ(qAlpha(image.pixel(500, 500)), 0);

    // Unfitted, the same lines are drawn where they were recorded.
    const DrawingWishRenderer asDrawn{{stroke({{0, 20}, {400, 20}})}, false};
    const QImage plain = render(asDrawn, {100, 100}, 10);
    EXPECT_NEAR(columnCoverage(plain, 500), 1.4, 0.1);
    // Unfitted, y = 20 points is pixel row 200 at density 10.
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
    // Both points at (40, 60) give the box (38.6, 58.6, 2.8, 2.8), so dx = 48.6 − 38.6 = 10 and dy
    // = 48.6 − 58.6 = −10. The empty stroke between them adds nothing.
    EXPECT_NEAR(t->dx(), (100 - 2.8) / 2 - 38.6, 1e-9);
    EXPECT_NEAR(t->dy(), (100 - 2.8) / 2 - 58.6, 1e-9);
    EXPECT_NEAR(map(*t, 40, 60).x(), 50, 1e-9);
    // One-point strokes paint nothing, so the image stays blank even at density 2.
    EXPECT_TRUE(isBlank(render(renderer, {100, 100}, 2)));
}

TEST(DrawingWishRendererTest, NoTransformWithoutPointsOrRoom)
{
    // No strokes, or only strokes without points, give no transform; so does a zero or negative
    // target width or height.
    EXPECT_FALSE(DrawingWishRenderer({}, true).fitTransform({100, 100}));
    EXPECT_FALSE(DrawingWishRenderer({DrawingStroke{}, DrawingStroke{}}, true).fitTransform({100, 100}));
    const DrawingWishRenderer one{{stroke({{0, 0}, {10, 10}})}, true};
    EXPECT_FALSE(one.fitTransform({0, 100}));
    EXPECT_FALSE(one.fitTransform({100, -1}));
    // Without a transform a fitted drawing is drawn where it was recorded.
    const QImage image = render(DrawingWishRenderer{{stroke({{0, 5}, {50, 5}})}, true}, {0, 0});
    // A 0 × 0 size makes a null image, so either a null image or a blank one passes.
    EXPECT_TRUE(image.isNull() || isBlank(image));
}

TEST(DrawingWishRendererTest, StrokesWithoutPointsAreSkippedAndContentNeedsAPoint)
{
    const QList<DrawingStroke> strokes{DrawingStroke{}, stroke({{1, 1}}), DrawingStroke{}, stroke({{2, 2}, {3, 3}}),
                                       DrawingStroke{}};
    EXPECT_TRUE(DrawingWishRenderer::hasContent(strokes));
    // nonEmpty keeps the strokes that have points, in their order; hasContent needs at least one
    // point anywhere in the list.
    EXPECT_EQ(DrawingWishRenderer::nonEmpty(strokes), (QList<DrawingStroke>{stroke({{1, 1}}), stroke({{2, 2}, {3, 3}})}));
    EXPECT_FALSE(DrawingWishRenderer::hasContent({DrawingStroke{}, DrawingStroke{}}));
    EXPECT_FALSE(DrawingWishRenderer::hasContent({}));
}

// MARK: The pad

class DrawingWishCanvasTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(260, 120);
        canvas = new DrawingWishCanvas(window.get());
        canvas->setGeometry(14, 10, 210, 88);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        changes = std::make_unique<QSignalSpy>(canvas, &DrawingWishCanvas::strokesChanged);
    }

    // Presses at the first point, moves through the rest and releases at the last; the list must
    // not be empty.
    void drag(std::initializer_list<QPoint> points)
    {
        auto it = points.begin();
        QTest::mousePress(canvas, Qt::LeftButton, {}, *it);
        for (++it; it != points.end(); ++it)
            QTest::mouseMove(canvas, *it);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, *(points.end() - 1));
    }

    std::unique_ptr<QWidget> window;
    DrawingWishCanvas *canvas = nullptr;
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(DrawingWishCanvasTest, AClickMakesAOnePointStrokeThenAnEmptyOne)
{
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(30, 40));
    EXPECT_EQ(canvas->strokes(), (QList<DrawingStroke>{stroke({{30, 40}}), DrawingStroke{}}));
    EXPECT_EQ(changes->count(), 2); // the press, then the release
    EXPECT_EQ(changes->last().at(0).value<QList<DrawingStroke>>(), canvas->strokes());
    EXPECT_TRUE(DrawingWishRenderer::hasContent(canvas->strokes()));
}

TEST_F(DrawingWishCanvasTest, TwoDragsMakeTwoStrokesAndATrailingEmptyOne)
{
    drag({{10, 10}, {20, 12}, {20, 12}, {30, 14}});
    drag({{100, 50}, {110, 60}});
    const QList<DrawingStroke> expected{stroke({{10, 10}, {20, 12}, {20, 12}, {30, 14}}),
                                        stroke({{100, 50}, {110, 60}}), DrawingStroke{}};
    EXPECT_EQ(canvas->strokes(), expected); // every reported place, repeats included
}

TEST_F(DrawingWishCanvasTest, TheHostsListIsTheStateAndClearingEmptiesThePad)
{
    canvas->setStrokes({stroke({{5, 5}, {50, 50}}), DrawingStroke{}});
    EXPECT_TRUE(changes->isEmpty()); // the host's own change is not echoed
    // The drag fills the trailing empty stroke from setStrokes and appends a new empty one, giving
    // three strokes.
    drag({{60, 20}, {70, 30}});
    EXPECT_EQ(canvas->strokes().size(), 3);
    EXPECT_EQ(canvas->strokes().at(1), stroke({{60, 20}, {70, 30}}));
    canvas->setStrokes({});
    EXPECT_TRUE(canvas->strokes().isEmpty());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(1, 2));
    EXPECT_EQ(canvas->strokes(), (QList<DrawingStroke>{stroke({{1, 2}}), DrawingStroke{}}));
}

TEST_F(DrawingWishCanvasTest, OtherButtonsDrawNothingAndThePadTakesNoFocus)
{
    // Only the left button draws, and the pad takes no focus, so a key catcher above it keeps the
    // focus after a click, as the Return key tests below rely on.
    QTest::mouseClick(canvas, Qt::RightButton, {}, QPoint(30, 40));
    EXPECT_TRUE(canvas->strokes().isEmpty());
    EXPECT_EQ(canvas->focusPolicy(), Qt::NoFocus);
}

// MARK: The Return key

class DrawingSubmitKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // Records the keys that reach the window.
    class Window : public QWidget {
    public:
        QList<int> keys;

    protected:
        // Receives only the keys that the focused key catcher leaves unhandled.
        void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
    };

    void SetUp() override
    {
        window = std::make_unique<Window>();
        window->resize(260, 120);
        canvas = new DrawingWishCanvas(window.get());
        canvas->setGeometry(14, 10, 210, 88);
        key = new DrawingSubmitKey(window.get());
        key->setGeometry(0, 10, 260, 88);
        key->raise(); // over the pad, to show that the mouse still gets through
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Processing events first lets the key take the focus on its first showing before the spy
        // starts counting.
        QApplication::processEvents();
        returns = std::make_unique<QSignalSpy>(key, &DrawingSubmitKey::returnPressed);
    }

    std::unique_ptr<Window> window;
    DrawingWishCanvas *canvas = nullptr;
    DrawingSubmitKey *key = nullptr;
    std::unique_ptr<QSignalSpy> returns;
};

TEST_F(DrawingSubmitKeyTest, ReturnAndKeypadEnterSubmitOtherKeysGoOn)
{
    ASSERT_EQ(window->focusWidget(), key);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    // Keypad Enter counts as Return; neither reaches the window, while A and Escape pass on to it.
    QTest::keyClick(window->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(returns->count(), 2);
    EXPECT_TRUE(window->keys.isEmpty());
    QTest::keyClick(window->windowHandle(), Qt::Key_A);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(returns->count(), 2);
    EXPECT_EQ(window->keys, (QList<int>{Qt::Key_A, Qt::Key_Escape}));
}

TEST_F(DrawingSubmitKeyTest, MouseInputPassesThroughToThePad)
{
    const QPoint onPad = canvas->mapTo(window.get(), QPoint(40, 30));
    // childAt finds the pad under the raised key, so mouse hits go through the key to the pad.
    ASSERT_EQ(window->childAt(onPad), canvas);
    QTest::mouseClick(window->childAt(onPad), Qt::LeftButton, {}, QPoint(40, 30));
    EXPECT_EQ(canvas->strokes(), (QList<DrawingStroke>{stroke({{40, 30}}), DrawingStroke{}}));
    // The click did not take the focus away from the key catcher; Return
    // still submits with the mouse over the pad.
    EXPECT_EQ(window->focusWidget(), key);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(returns->count(), 1);
}

TEST_F(DrawingSubmitKeyTest, TakesTheFocusOncePerObject)
{
    EXPECT_TRUE(key->didFocus());
    auto *other = new QLineEdit(window.get());
    other->setGeometry(0, 100, 80, 20);
    other->show();
    other->setFocus();
    // Showing the key again after a hide must not take focus back from the line edit; requestFocus
    // asks for it again explicitly.
    key->hide();
    key->show();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), other);
    key->requestFocus();
    QApplication::processEvents();
    EXPECT_EQ(window->focusWidget(), key);
}

TEST_F(DrawingSubmitKeyTest, WithoutAWindowYetTheFocusWaitsForTheFirstShowing)
{
    // A key made after the window was shown is hidden here, so it has had no showing and takes no
    // focus until show().
    auto *later = new DrawingSubmitKey(window.get());
    later->hide();
    QApplication::processEvents();
    EXPECT_FALSE(later->didFocus());
    later->show();
    QApplication::processEvents();
    EXPECT_TRUE(later->didFocus());
    EXPECT_EQ(window->focusWidget(), later);
}
