/*
 * Drives a RockDrawingCanvas with synthetic mouse events and checks how strokes become rock
 * drafts. An accepted loop is grown around the face room and kept on the pad, while a rejected
 * stroke only changes the hint. Pointer samples are thinned to a minimum spacing and clamped
 * inside the pad. A standing draft ignores the pointer until the host clears it. The painted guide
 * and filled draft are checked by pixel. Each test gets a freshly shown 224×224 canvas with a
 * known hint.
 */
#include "Views/Controls/RockDrawingCanvas.h"

#include "Models.h"
#include "Render/Animation.h"
#include "Render/Theme.h"

#include "QtTestApplication.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global position comes from mapToGlobal so it agrees with the local one, as in a real
    // event.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget *widget, QPointF at)
{
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void moveTo(QWidget *widget, QPointF at)
{
    // A move reports no changed button but keeps LeftButton held, as a real drag does.
    send(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void release(QWidget *widget, QPointF at)
{
    send(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Presses at the first point, moves through the others, releases at the last.
void drag(QWidget *widget, const QList<QPointF> &points)
{
    press(widget, points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        moveTo(widget, points[i]);
    // With a single point the press and release happen at the same spot, giving a stroke without
    // movement.
    release(widget, points.last());
}

// A closed elliptical loop of `count` pointer positions.
QList<QPointF> loop(QPointF centre, qreal rx, qreal ry, int count = 80)
{
    QList<QPointF> points;
    // Running i up to count makes the last point repeat the first, closing the loop with count + 1
    // positions.
    for (int i = 0; i <= count; ++i) {
        const qreal t = 2 * std::numbers::pi * i / count;
        points.append(centre + QPointF(rx * std::cos(t), ry * std::sin(t)));
    }
    return points;
}

QRectF bounds(const CustomRockShape &shape)
{
    // On a shape with no points the sentinels stay in place and the result has a negative size.
    qreal minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const DrawingPoint &p : shape.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// The pad as painted (no window background), at 1×.
QImage picture(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground paints only the pad itself over the white fill.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class RockDrawingCanvasTest : public ::testing::Test {
protected:
    // The widget application is set up once for the whole suite, before any canvas is made.
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        canvas = std::make_unique<RockDrawingCanvas>();
        canvas->resize(224, 224);
        canvas->setHint(QStringLiteral("선을 따라 그려봐."));
        canvas->show();
        // Events and renders are only meaningful once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    }

    std::unique_ptr<RockDrawingCanvas> canvas;
};

TEST_F(RockDrawingCanvasTest, SmallLoopInACornerIsGrownAroundTheFace)
{
    // The spy is attached before the stroke so exactly the one accepted draft is counted.
    QSignalSpy drafts(canvas.get(), &RockDrawingCanvas::draftChanged);
    drag(canvas.get(), loop({40, 40}, 17, 17));

    ASSERT_TRUE(canvas->draft().has_value());
    EXPECT_EQ(drafts.count(), 1);
    EXPECT_EQ(canvas->hint(), QStringLiteral("마음에 들어?"));
    // The raw samples are dropped once the stroke turns into a draft.
    EXPECT_TRUE(canvas->rawPoints().isEmpty());

    // Grown uniformly until it is as wide as the face room, moved onto it,
    // and kept on the pad.
    const QRectF box = bounds(*canvas->draft());
    // Uniform growth keeps the circle's aspect near 1. The 1e-9 slack on the containment checks
    // absorbs rounding in the scaled coordinates.
    EXPECT_NEAR(box.width(), 0.624, 1e-9);
    EXPECT_NEAR(box.left(), 0.165, 1e-9);
    EXPECT_NEAR(box.height() / box.width(), 1.0, 0.05);
    EXPECT_TRUE(box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(CustomRockShape::faceRoom()));
    EXPECT_TRUE(CustomRockShape::drawableArea().adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(box));

    // The rock enters with a spring, from small and clear.
    EXPECT_LT(canvas->draftAppearance(), 0.5);
}

TEST_F(RockDrawingCanvasTest, EightWellSpreadSamplesMakeARock)
{
    QList<QPointF> octagon = loop({112, 112}, 100, 100, 8);
    // loop() with 8 positions returns 9, the last equal to the first; dropping it leaves eight
    // samples far more than 2.5 apart.
    octagon.removeLast(); // eight distinct samples
    drag(canvas.get(), octagon);
    ASSERT_TRUE(canvas->draft().has_value());
    // All eight samples survive into the draft, so eight is enough to make a rock.
    EXPECT_EQ(canvas->draft()->points.size(), 8);
}

TEST_F(RockDrawingCanvasTest, RejectedStrokesOnlyChangeTheHint)
{
    // Seven distinct samples: one fewer than the smallest accepted stroke.
    QList<QPointF> seven = loop({112, 112}, 100, 100, 7);
    seven.removeLast();
    const struct {
        const char *name;
        QList<QPointF> stroke;
        QString hint;
    } cases[] = {
        {"tall thin loop", loop({112, 112}, 20, 90), QStringLiteral("내 눈이 들어가게 그려줘.")},
        {"flat wide loop", loop({112, 112}, 100, 16), QStringLiteral("내 눈이 들어가게 그려줘.")},
        {"seven samples", seven, QStringLiteral("내 눈이 다 들어가게 크게 그려줘.")},
        {"a press without movement", {QPointF(100, 100)}, QStringLiteral("내 눈이 다 들어가게 크게 그려줘.")},
        {"a tiny loop", loop({112, 112}, 10, 10), QStringLiteral("내 눈이 다 들어가게 크게 그려줘.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The hint is reset and a new spy made per case, so each case shows only its own
        // rejection.
        canvas->setHint(QStringLiteral("선을 따라 그려봐."));
        QSignalSpy drafts(canvas.get(), &RockDrawingCanvas::draftChanged);
        drag(canvas.get(), c.stroke);
        EXPECT_FALSE(canvas->draft().has_value());
        EXPECT_EQ(drafts.count(), 0);
        EXPECT_EQ(canvas->hint(), c.hint);
        EXPECT_TRUE(canvas->rawPoints().isEmpty());
    }
    // Blank again: the next stroke starts at once.
    drag(canvas.get(), loop({112, 112}, 90, 80));
    EXPECT_TRUE(canvas->draft().has_value());
}

TEST_F(RockDrawingCanvasTest, SamplesAreAtLeastTwoAndAHalfPointsApart)
{
    // With step 1 the pointer must travel three moves to be 2.5 from the last kept sample:
    // positions 0 to 30 keep 0, 3, …, 30, eleven with the press. With step 2.4 every second move
    // is kept, at 4.8 apart: seven. With 2.5 every move is kept: thirteen.
    const struct {
        qreal step;
        int moves;
        int kept;
    } cases[] = {
        {1.0, 30, 11}, // every third: 0, 3, …, 30
        {2.4, 12, 7},  // every second: 0, 4.8, …, 28.8
        {2.5, 12, 13}, // exactly 2.5 apart is far enough
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step);
        press(canvas.get(), {50, 100});
        for (int i = 1; i <= c.moves; ++i)
            moveTo(canvas.get(), {50 + i * c.step, 100});
        // The count is read before release, since ending the stroke clears the samples.
        EXPECT_EQ(canvas->rawPoints().size(), c.kept);
        release(canvas.get(), {50 + c.moves * c.step, 100});
    }
}

TEST_F(RockDrawingCanvasTest, DraggingOutsideThePadFollowsItsClampedEdge)
{
    // Along a line 50 pt above the pad, from left of it to right of it.
    press(canvas.get(), {-20, -50});
    // The press at (−20, −50) is clamped as well and gives the first sample (6, 6).
    for (int x = -19; x <= 240; ++x)
        moveTo(canvas.get(), {qreal(x), -50});

    // 6, 9, …, 216 on the line 6 pt inside the top edge; 217 and 218 are
    // too close to 216, and nothing passes 224 − 6.
    const QList<QPointF> samples = canvas->rawPoints();
    ASSERT_EQ(samples.size(), 71);
    for (qsizetype i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], QPointF(6 + 3 * i, 6)) << i;

    // Down the right edge, 6 pt inside it.
    moveTo(canvas.get(), {400, 100});
    // x is clamped to 224 − 6 = 218 while y 100 is already inside; the jump from (216, 6) is far
    // enough to keep it.
    EXPECT_EQ(canvas->rawPoints().last(), QPointF(218, 100));
    release(canvas.get(), {400, 100});
}

TEST_F(RockDrawingCanvasTest, ADraftIgnoresThePointer)
{
    drag(canvas.get(), loop({112, 112}, 90, 80));
    ASSERT_TRUE(canvas->draft().has_value());
    // A copy, so the later comparison is not made against the canvas's own storage.
    const CustomRockShape draft = *canvas->draft();
    QSignalSpy drafts(canvas.get(), &RockDrawingCanvas::draftChanged);
    QSignalSpy hints(canvas.get(), &RockDrawingCanvas::hintChanged);

    const QList<QPointF> stroke = loop({60, 60}, 30, 30);
    press(canvas.get(), stroke.first());
    for (const QPointF &p : stroke)
        moveTo(canvas.get(), p);
    // No samples are gathered while a draft stands.
    EXPECT_TRUE(canvas->rawPoints().isEmpty());
    release(canvas.get(), stroke.last());

    EXPECT_EQ(canvas->draft(), draft);
    EXPECT_EQ(canvas->hint(), QStringLiteral("마음에 들어?"));
    EXPECT_EQ(drafts.count(), 0);
    EXPECT_EQ(hints.count(), 0);

    // Only the host clears it; then the pad takes strokes again.
    canvas->setDraft(std::nullopt);
    drag(canvas.get(), loop({112, 112}, 95, 85));
    EXPECT_TRUE(canvas->draft().has_value());
    // The new loop has different radii, so a new draft must differ from the old one.
    EXPECT_NE(canvas->draft(), draft);
}

TEST_F(RockDrawingCanvasTest, GuideShowsOnlyOnABlankPadAsAFaintTint)
{
    canvas->setShowsOutline(false);
    const QImage bare = picture(*canvas);
    canvas->setShowsOutline(true);
    const QImage guided = picture(*canvas);

    // The guide adds light, warm grey pixels: inkSoft at 30 % over white.
    int changed = 0;
    int notFaint = 0;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            const QColor after = guided.pixelColor(x, y);
            if (bare.pixelColor(x, y) == after)
                continue;
            ++changed;
            // A faint pixel is light (red at least 220) and warm (red no less than blue); anything
            // else counts as not faint.
            if (after.red() < 220 || after.red() < after.blue())
                ++notFaint;
        }
    }
    // More than 500 changed pixels shows the guide is really drawn.
    EXPECT_GT(changed, 500);
    EXPECT_EQ(notFaint, 0);

    // While a stroke is being drawn the guide gives way to it.
    press(canvas.get(), {20, 20});
    // With a stroke begun, the picture must not depend on the outline setting.
    const QImage drawingGuided = picture(*canvas);
    canvas->setShowsOutline(false);
    EXPECT_EQ(picture(*canvas), drawingGuided);
    // Releasing at the press point ends the one-point stroke, which is rejected.
    release(canvas.get(), {20, 20});
}

TEST_F(RockDrawingCanvasTest, AcceptedRockSettlesAsTheFilledOutline)
{
    drag(canvas.get(), loop({112, 112}, 95, 85));
    ASSERT_TRUE(canvas->draft().has_value());
    for (AnimatedValue *value : canvas->findChildren<AnimatedValue *>()) {
        // Frame timers are turned off and each value is stepped by 2, so every animation finishes
        // without waiting on real time, as draftAppearance equal to 1 confirms.
        value->setFrameTimerEnabled(false);
        value->step(2);
    }
    EXPECT_EQ(canvas->draftAppearance(), 1);
    // Below the eyes the rock's body colour, in the corner the pad's ground.
    const QImage image = picture(*canvas);
    // A point below the eyes shows the filled body colour; a point near the top edge shows the
    // white pad ground.
    EXPECT_EQ(image.pixelColor(112, 170), body(RockColor::original));
    EXPECT_EQ(image.pixelColor(112, 4), QColor(Qt::white));
}
