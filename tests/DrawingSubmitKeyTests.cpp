/*
 * Tests DrawingSubmitKey, a widget laid over a DrawingWishCanvas that emits returnPressed for
 * Return and keypad Enter. Other keys reach the window and mouse input reaches the pad underneath.
 * The fixture shows a window holding the pad with the key raised above and covering it. The tests
 * then check key routing, mouse pass-through, and when the key takes the keyboard focus.
 */
#include "Views/Talk/DrawingSubmitKey.h"

#include "QtTestApplication.h"
#include "Views/Talk/DrawingWishCanvas.h"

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

// Builds a stroke from plain points, to compare with the strokes the pad records.
DrawingStroke stroke(std::initializer_list<QPointF> points)
{
    DrawingStroke s;
    for (const QPointF &p : points)
        s.points.append({p.x(), p.y()});
    return s;
}

} // namespace

class DrawingSubmitKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // Records the keys that reach the window.
    class Window : public QWidget {
    public:
        QList<int> keys;

    protected:
        // Keys that the focused widget leaves unhandled propagate up to this parent, so the list
        // shows what the key catcher let through.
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
        // Events are processed before the spy is made, so whatever the key does on its first
        // showing has settled.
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
    // Although the key is raised over the pad, childAt must find the pad here, so the key takes no
    // mouse hits.
    ASSERT_EQ(window->childAt(onPad), canvas);
    QTest::mouseClick(window->childAt(onPad), Qt::LeftButton, {}, QPoint(40, 30));
    // A single click yields a one-point stroke followed by an empty stroke.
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
    // Hiding and showing again must not take the focus back from the line edit; only the explicit
    // requestFocus does.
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
    // Created after the window was shown and then kept hidden, this key has had no first showing,
    // so it has not taken the focus.
    auto *later = new DrawingSubmitKey(window.get());
    later->hide();
    QApplication::processEvents();
    EXPECT_FALSE(later->didFocus());
    later->show();
    QApplication::processEvents();
    EXPECT_TRUE(later->didFocus());
    EXPECT_EQ(window->focusWidget(), later);
}
