/*
 * Tests DrawingWishCanvas, the pad that records left-button input as strokes and reports the whole
 * list through strokesChanged. A click is expected to leave a one-point stroke plus a trailing
 * empty stroke, with one signal for the press and one for the release. Drags keep every reported
 * point, and the next drag fills the trailing empty stroke. setStrokes replaces the list without
 * emitting, and other buttons record nothing.
 */
#include "Views/Talk/DrawingWishCanvas.h"

#include "QtTestApplication.h"
#include "Render/DrawingWishRenderer.h"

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

DrawingStroke stroke(std::initializer_list<QPointF> points)
{
    DrawingStroke s;
    for (const QPointF &p : points)
        s.points.append({p.x(), p.y()});
    return s;
}

} // namespace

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
    // hold at least one point.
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
    // The drag fills the trailing empty stroke left by setStrokes and appends a new empty one:
    // host stroke, drag, empty, three in all.
    drag({{60, 20}, {70, 30}});
    EXPECT_EQ(canvas->strokes().size(), 3);
    EXPECT_EQ(canvas->strokes().at(1), stroke({{60, 20}, {70, 30}}));
    // An empty list clears the pad; the next click starts from nothing and again ends with one
    // empty stroke.
    canvas->setStrokes({});
    EXPECT_TRUE(canvas->strokes().isEmpty());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(1, 2));
    EXPECT_EQ(canvas->strokes(), (QList<DrawingStroke>{stroke({{1, 2}}), DrawingStroke{}}));
}

TEST_F(DrawingWishCanvasTest, OtherButtonsDrawNothingAndThePadTakesNoFocus)
{
    // A right click records nothing, not even an empty stroke.
    QTest::mouseClick(canvas, Qt::RightButton, {}, QPoint(30, 40));
    EXPECT_TRUE(canvas->strokes().isEmpty());
    EXPECT_EQ(canvas->focusPolicy(), Qt::NoFocus);
}
