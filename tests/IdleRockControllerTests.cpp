#include "App/IdleRockController.h"

#include "App/IdleRockView.h"
#include "AppState.h"
#include "QtTestApplication.h"
#include "SampleOutline.h"
#include "TemporaryDataHome.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Two offscreen screens side by side, with a settable cursor: the primary,
// 800 × 600, where baseSide is 84 (at scale 1 the rock is 66 with padding 9
// in a panel of 84, and the cursor offset is dx 20.16, dy 23.52), and to its
// right a 1440 × 875 one, where baseSide is 87.5 (rock 68, padding 10, panel
// 88). Flipped to y-up about the primary's height, the second screen spans
// y from −275 to 600.

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Mean difference per channel of two images of one size (0 to 255).
double difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q))
                + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return sum / (4.0 * x.width() * x.height());
}

} // namespace

class IdleRockControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("screens.json"));
            TemporaryDataHome::write(path, R"({"screens": [
                {"name": "primary", "x": 0, "y": 0, "width": 800, "height": 600},
                {"name": "right", "x": 800, "y": 0, "width": 1440, "height": 875}]})");
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toUtf8());
        }
        QtTestApplication::ensureWidgets();
    }

    void SetUp() override
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2);
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 600));
        ASSERT_EQ(screens[1]->availableGeometry(), QRect(800, 0, 1440, 875));
        state = std::make_unique<AppState>();
        controller = std::make_unique<IdleRockController>(*state);
    }

    void show(QPoint cursor)
    {
        QCursor::setPos(cursor);
        controller->showRock(cursor);
    }

    // Puts the cursor at `cursor` and runs `frames` frames.
    void moveCursor(QPoint cursor, int frames = 1)
    {
        QCursor::setPos(cursor);
        ASSERT_EQ(QCursor::pos(), cursor);
        for (int frame = 0; frame < frames; ++frame)
            controller->step();
    }

    // Runs frames until the controller rests; false if it never does.
    bool runUntilResting(int limit = 500)
    {
        for (int frame = 0; frame < limit && !controller->isResting(); ++frame)
            controller->step();
        return controller->isResting();
    }

    QRect frame() const { return controller->window()->geometry(); }

    TemporaryDataHome home;
    std::unique_ptr<AppState> state;
    std::unique_ptr<IdleRockController> controller;
};

TEST_F(IdleRockControllerTest, WindowIsMadeOnFirstShowAndNeverTakesClicksOrFocus)
{
    EXPECT_EQ(controller->window(), nullptr);
    EXPECT_FALSE(controller->isShown());
    EXPECT_EQ(controller->frameInterval(), 0);
    EXPECT_FALSE(controller->setVisibleInScreenCapture(false)) << "nothing to apply it to yet";

    show({100, 100});
    QWidget *window = controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(controller->isShown());
    EXPECT_TRUE(window->isWindow());
    const Qt::WindowFlags flags = window->windowFlags();
    for (const Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowTransparentForInput,
          Qt::WindowDoesNotAcceptFocus, Qt::X11BypassWindowManagerHint})
        EXPECT_TRUE(flags.testFlag(flag)) << std::hex << int(flag);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);

    // The frame timer runs at the screen's refresh rate.
    const double rate = std::clamp(window->screen()->refreshRate(), 30.0, 120.0);
    EXPECT_EQ(controller->frameInterval(), std::lround(1000 / rate));

    // No X11 or Wayland call hides a window from capture.
    EXPECT_FALSE(controller->setVisibleInScreenCapture(false));

    controller->hideRock();
    show({300, 300});
    EXPECT_EQ(controller->window(), window) << "one window, kept";
}

TEST_F(IdleRockControllerTest, ShowRockPlacesTheRockBesideTheCursor)
{
    struct Case {
        const char *name;
        QPoint cursor;
        QRect frame;
    };
    const Case cases[] = {
        // y-up: cursor (100, 500), origin (120.16, 392.48) → (120, 392), top 600 − 392 − 84.
        {"below right", {100, 100}, {120, 124, 84, 84}},
        {"right edge: left of the cursor", {790, 100}, {686, 124, 84, 84}},
        {"bottom edge: above the cursor", {100, 590}, {120, 482, 84, 84}},
        {"corner: left and above", {790, 590}, {686, 482, 84, 84}},
        {"top left corner", {0, 0}, {20, 24, 84, 84}},
    };
    for (const Case &c : cases) {
        show(c.cursor);
        EXPECT_EQ(frame(), c.frame) << c.name;
        EXPECT_EQ(controller->metrics().rockSize(), 66) << c.name;
        EXPECT_EQ(controller->metrics().padding(), 9) << c.name;
    }
}

TEST_F(IdleRockControllerTest, TrailsTheCursorThenHoldsStillNearItUntilItMovesWellAway)
{
    // The cursor moves up and left, so the rock trailing it from below right
    // never passes under it (which would stop it).
    show({500, 400});

    // Following: part of the way on the first frame, all of it in the end.
    moveCursor({300, 200});
    EXPECT_GT(frame().x(), 320);
    EXPECT_LT(frame().x(), 520);
    moveCursor({300, 200}, 200);
    EXPECT_EQ(frame(), QRect(320, 224, 84, 84));
    EXPECT_FALSE(controller->isInteractionLocked());

    // Onto the rock: it stops following.
    moveCursor({362, 266}, 30);
    EXPECT_TRUE(controller->isInteractionLocked());
    EXPECT_EQ(frame(), QRect(320, 224, 84, 84));
    // Out again but within 85 % of its size: still held.
    moveCursor({460, 266}, 30);
    EXPECT_TRUE(controller->isInteractionLocked());
    EXPECT_EQ(frame(), QRect(320, 224, 84, 84));
    // Further out: it follows again.
    moveCursor({362, 140}, 200);
    EXPECT_FALSE(controller->isInteractionLocked());
    EXPECT_EQ(frame(), QRect(382, 164, 84, 84));
}

TEST_F(IdleRockControllerTest, CirclingTheRimRollsTheRockThenItSettlesUpright)
{
    show({100, 100});
    const QPointF centre = QRectF(frame()).center();
    // Counter-clockwise on screen (y down): x = cos θ, y = −sin θ.
    const auto rim = [centre](double degrees) {
        const double t = degrees * M_PI / 180;
        return (centre + 30 * QPointF(std::cos(t), -std::sin(t))).toPoint();
    };
    moveCursor(rim(0));
    for (int frame = 1; frame <= 60; ++frame)
        moveCursor(rim(6.0 * frame));
    EXPECT_TRUE(controller->isInteractionLocked());
    // One turn counter-clockwise; the cursor's whole pixels blur it a little.
    EXPECT_NEAR(controller->roll().degrees(), -360, 3);
    EXPECT_LT(controller->roll().spin(), -IdleRockRoll::restSpin);

    // Released far away: it spins on, slows down and comes to rest upright.
    moveCursor({700, 500});
    ASSERT_TRUE(runUntilResting());
    EXPECT_EQ(controller->roll().degrees(), 0.0);
    EXPECT_EQ(controller->roll().spin(), 0.0);
}

TEST_F(IdleRockControllerTest, OnAnotherScreenTheRockTakesThatScreensSizeOnTheFirstFrame)
{
    show({100, 100});
    ASSERT_EQ(frame().size(), QSize(84, 84));

    moveCursor({1500, 400});
    EXPECT_EQ(controller->metrics().baseSide(), 87.5);
    EXPECT_EQ(controller->metrics().rockSize(), 68);
    EXPECT_EQ(controller->metrics().padding(), 10);
    EXPECT_EQ(frame().size(), QSize(88, 88));
    // y-up cursor (1500, 200): origin (1521.12, 87.36), top 600 − 87 − 88.
    ASSERT_TRUE(runUntilResting());
    EXPECT_EQ(frame(), QRect(1521, 425, 88, 88));

    // At that screen's bottom edge, above the cursor and still on it.
    moveCursor({1500, 870});
    ASSERT_TRUE(runUntilResting());
    EXPECT_EQ(frame(), QRect(1521, 757, 88, 88));

    moveCursor({100, 100});
    EXPECT_EQ(frame().size(), QSize(84, 84));
    EXPECT_EQ(controller->metrics().rockSize(), 66);
}

TEST_F(IdleRockControllerTest, HideStopsEverythingAndTheNextShowStartsAfresh)
{
    show({100, 100});
    controller->roll().setSpin(500);
    moveCursor({400, 300}, 3);
    ASSERT_NE(controller->roll().degrees(), 0);

    controller->hideRock();
    EXPECT_FALSE(controller->isShown());
    EXPECT_FALSE(controller->window()->isVisible());
    EXPECT_EQ(controller->frameInterval(), 0);
    EXPECT_EQ(controller->roll().degrees(), 0.0);
    EXPECT_EQ(controller->roll().spin(), 0.0);

    // Straight at the new place, no slide from the old one.
    show({100, 590});
    EXPECT_EQ(frame(), QRect(120, 482, 84, 84));
    EXPECT_GT(controller->frameInterval(), 0);

    // Hidden by other means: the next frame stops the timer.
    controller->window()->hide();
    controller->step();
    EXPECT_EQ(controller->frameInterval(), 0);
    EXPECT_FALSE(controller->isShown());
}

TEST_F(IdleRockControllerTest, SizeFollowsIdleRockScaleOnTheNextFrame)
{
    show({100, 100});
    ASSERT_TRUE(runUntilResting());

    struct Case {
        double scale;
        int rock;
        int panel;
    };
    for (const Case c : {Case{0.5, 60, 76}, Case{1.5, 98, 126}, Case{1, 66, 84}}) {
        state->setIdleRockScale(c.scale);
        EXPECT_FALSE(controller->isResting()) << c.scale << ": the change wakes the frame timer";
        EXPECT_LT(controller->frameInterval(), IdleRockController::restingPollInterval);
        controller->step();
        EXPECT_EQ(controller->metrics().rockSize(), c.rock) << c.scale;
        EXPECT_EQ(controller->window()->size(), QSize(c.panel, c.panel)) << c.scale;
        // Settled, it keeps its offset from the cursor at (100, 100), taken
        // from the larger of baseSide and the panel.
        ASSERT_TRUE(runUntilResting());
        const int side = std::max(84, c.panel);
        EXPECT_NEAR(frame().left(), 100 + 0.24 * side, 0.5) << c.scale;
        EXPECT_NEAR(frame().top(), 100 + 0.28 * side, 0.5) << c.scale;
    }
}

TEST_F(IdleRockControllerTest, SlowsDownWhileNothingMovesAndSpeedsUpWhenTheCursorMoves)
{
    show({100, 100});
    const int full = controller->frameInterval();
    ASSERT_LT(full, IdleRockController::restingPollInterval);

    // One still frame is not enough: the cursor may just be pausing.
    controller->step();
    EXPECT_EQ(controller->frameInterval(), full);
    ASSERT_TRUE(runUntilResting(100));
    EXPECT_EQ(controller->frameInterval(), IdleRockController::restingPollInterval);

    // At rest nothing is moved or painted.
    PaintCounter counter;
    controller->window()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.paints = 0;
    const QRect rested = frame();
    for (int poll = 0; poll < 10; ++poll) {
        controller->step();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(frame(), rested);
    EXPECT_TRUE(controller->isResting());

    // The cursor moves: full rate at once.
    moveCursor({140, 100});
    EXPECT_FALSE(controller->isResting());
    EXPECT_EQ(controller->frameInterval(), full);

    // A spinning rock keeps the full rate until it is upright again.
    ASSERT_TRUE(runUntilResting());
    controller->roll().setSpin(400);
    controller->step();
    EXPECT_FALSE(controller->isResting());
    ASSERT_TRUE(runUntilResting());
    EXPECT_EQ(controller->roll().degrees(), 0.0);
    EXPECT_EQ(controller->roll().spin(), 0.0);

    // Paints were counted all along: a turn is painted.
    controller->roll().setDegrees(10);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    controller->window()->removeEventFilter(&counter);
}

TEST_F(IdleRockControllerTest, ViewDrawsTheUsersRockTurnedClockwiseByTheRoll)
{
    show({100, 100});
    auto *view = qobject_cast<IdleRockView *>(controller->window());
    ASSERT_NE(view, nullptr);

    const QImage upright = view->grab().toImage();
    ASSERT_EQ(upright.size(), QSize(84, 84) * upright.devicePixelRatio());
    EXPECT_GT(qAlpha(upright.pixel(upright.width() / 2, upright.height() / 2)), 200) << "the rock in the middle";
    EXPECT_EQ(qAlpha(upright.pixel(1, 1)), 0) << "nothing behind it";

    controller->roll().setDegrees(90);
    const QImage turned = view->grab().toImage();
    const QImage clockwise = upright.transformed(QTransform().rotate(90));
    const QImage counterClockwise = upright.transformed(QTransform().rotate(-90));
    EXPECT_LT(difference(turned, clockwise), difference(turned, counterClockwise));
    EXPECT_GT(difference(turned, upright), 1);

    // A new look is drawn without a new controller.
    state->setRockColor(RockColor::blue);
    EXPECT_EQ(view->appearance().color, RockColor::blue);
    EXPECT_EQ(view->appearance(), state->appearance());
}

TEST_F(IdleRockControllerTest, ViewFillsAnOutlineDrawnRoundTwice)
{
    state->setCustomRockShape(twiceRoundOutline());
    state->setUsesCustomRock(true);
    show({100, 100});
    auto *view = qobject_cast<IdleRockView *>(controller->window());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->appearance().customShape);

    // The middle of the rock, inside both turns (the eyes sit higher up).
    const QImage image = view->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    for (QPointF inside : {QPointF(42, 52), QPointF(30, 44), QPointF(54, 44)})
        EXPECT_GT(qAlpha(image.pixel((inside * scale).toPoint())), 200) << inside.x() << ',' << inside.y();
}
