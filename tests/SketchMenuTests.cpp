/*
 * Tests SketchMenu, a field that opens a QMenu of items and reports the picked value. The fixture
 * gives it one item per RockColor, with that colour's swatch icon, and preselects red. open clicks
 * the control near its right edge and returns the live popup. A closed popup is deleted later, so
 * flushDeletes runs the pending deletion before a test checks that openMenu is null again. Further
 * tests cover the font choice, the popup's position, opening from the keyboard, accessibility,
 * painting of the field and the menuSwatch image.
 */
#include "Views/Controls/SketchMenu.h"

#include "Models.h"
#include "Render/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Never destroyed: an application torn down by exit handlers crashes in the
// font cache once an application font has been registered.
QApplication &app()
{
    // QApplication keeps references to argc and argv, so both must outlive it; making them static
    // ensures that.
    static int argc = 1;
    static char name[] = "SketchMenuTests";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    return *application;
}

QVariant colour(RockColor color)
{
    // Item data and selections are all wrapped this way, so QVariant comparisons see the same
    // type.
    return QVariant::fromValue(color);
}

// Lets the deferred deletion of a closed menu happen.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class SketchMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application has to exist before fonts are registered and before any widget is made.
        app();
        Theme::registerFonts();
        window = std::make_unique<QWidget>();
        window->setGeometry(40, 60, 300, 120);
        menu = new SketchMenu(window.get());
        QList<SketchMenu::Item> items;
        for (RockColor color : allCases<RockColor>())
            items.append({rawValue(color).toUpper(), menuSwatchIcon(color), colour(color)});
        menu->setItems(items);
        menu->setSelection(colour(RockColor::red));
        // This 124 by 34 geometry is where the numbers in the placement, field and size tests come
        // from.
        menu->setGeometry(20, 30, 124, 34);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QMenu *open()
    {
        // Clicks 12 pixels in from the right edge, halfway down.
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(menu->width() - 12, menu->height() / 2));
        return menu->openMenu();
    }

    std::unique_ptr<QWidget> window;
    SketchMenu *menu = nullptr;
};

TEST_F(SketchMenuTest, ListsEveryItemInOrderWithCheckOnTheSelection)
{
    const QVariant selections[] = {colour(RockColor::original), colour(RockColor::yellow), colour(RockColor::pink),
                                   // not among the items: nothing is checked
                                   QVariant(), QVariant(QStringLiteral("red")), QVariant(2)};
    for (const QVariant &selection : selections) {
        SCOPED_TRACE(selection.toString().toStdString());
        menu->setSelection(selection);
        QMenu *popup = open();
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        const QList<QAction *> actions = popup->actions();
        ASSERT_EQ(actions.size(), allCases<RockColor>().size());
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const RockColor color = allCases<RockColor>().at(i);
            EXPECT_EQ(actions[i]->text(), rawValue(color).toUpper());
            EXPECT_EQ(actions[i]->data(), colour(color));
            EXPECT_FALSE(actions[i]->icon().isNull());
            EXPECT_TRUE(actions[i]->isCheckable());
            EXPECT_EQ(actions[i]->isChecked(), colour(color) == selection);
        }
        popup->hide();
        flushDeletes();
        // Once the popup is hidden and its deletion has run, the control no longer reports an open
        // menu.
        EXPECT_EQ(menu->openMenu(), nullptr);
    }
}

TEST_F(SketchMenuTest, ItemsUseTheHandwritingFontWhenItIsThere)
{
    QMenu *popup = open();
    ASSERT_NE(popup, nullptr);
    for (QAction *action : popup->actions()) {
        if (Theme::hasHandwritingFont()) {
            EXPECT_EQ(action->font().families().value(0), Theme::handwritingFamily());
            EXPECT_EQ(action->font().pixelSize(), 14);
        } else {
            // A resolve mask of 0 means the action has no font of its own and inherits the menu's
            // font.
            EXPECT_EQ(action->font().resolveMask(), 0u); // the menu's own font
        }
    }
}

TEST_F(SketchMenuTest, PickingWritesTheSelectionAndReportsOnce)
{
    QSignalSpy picked(menu, &SketchMenu::picked);
    QMenu *popup = open();
    ASSERT_NE(popup, nullptr);
    // Index 6 in allCases order is blue, as the checks below confirm.
    popup->actions().at(6)->trigger();
    EXPECT_EQ(menu->selection(), colour(RockColor::blue));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0), colour(RockColor::blue));
    EXPECT_EQ(menu->text(), QStringLiteral("BLUE")); // what assistive tools read
    flushDeletes();
    EXPECT_EQ(menu->openMenu(), nullptr);

    // The next opening checks the new choice.
    popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->actions().at(6)->isChecked());
    EXPECT_FALSE(popup->actions().at(2)->isChecked());
}

TEST_F(SketchMenuTest, DismissingChangesNothing)
{
    QSignalSpy picked(menu, &SketchMenu::picked);
    QMenu *popup = open();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    flushDeletes();
    EXPECT_EQ(menu->openMenu(), nullptr);
    EXPECT_EQ(menu->selection(), colour(RockColor::red));
    EXPECT_EQ(picked.count(), 0);
}

TEST_F(SketchMenuTest, IgnoresAPickedValueThatIsNoItem)
{
    QSignalSpy picked(menu, &SketchMenu::picked);
    QMenu *popup = open();
    ASSERT_NE(popup, nullptr);
    QAction *action = popup->actions().at(0);
    // A plain string equals no item's data, so the pick is ignored: no change and no signal.
    action->setData(QStringLiteral("original"));
    action->trigger();
    EXPECT_EQ(menu->selection(), colour(RockColor::red));
    EXPECT_EQ(picked.count(), 0);
}

TEST_F(SketchMenuTest, MenuOpensFourPointsBelowTheLowerLeftCorner)
{
    const QPoint expected = menu->mapToGlobal(QPoint(0, menu->height())) + QPoint(0, 4);
    EXPECT_EQ(menu->menuAnchor(), expected);
    // The menu sits at (20, 30) in the window and is 34 high, so the anchor is the window's origin
    // plus (20, 68).
    EXPECT_EQ(expected, window->geometry().topLeft() + QPoint(20, 30 + 34 + 4));
    QMenu *popup = open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->pos(), expected);
}

TEST_F(SketchMenuTest, OpensFromTheKeyboardAsAButton)
{
    // Each key must open the popup. It is then hidden and flushed so the next key starts from a
    // closed state.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, key);
        ASSERT_NE(menu->openMenu(), nullptr);
        menu->openMenu()->hide();
        flushDeletes();
    }
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    // The accessible name follows the selected item's text.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("RED"));
}

TEST_F(SketchMenuTest, HiddenControlDoesNotOpen)
{
    menu->hide();
    // Presenting a hidden control opens nothing.
    menu->present();
    EXPECT_EQ(menu->openMenu(), nullptr);
}

TEST_F(SketchMenuTest, FieldShowsTheSelectionLeftOfTheChevron)
{
    // The default field: the selected item's swatch right after the padding.
    auto swatchPixel = [&] {
        const QImage image = menu->grab().toImage();
        const qreal dpr = image.devicePixelRatio();
        // Samples x 17, inside the swatch that starts after the 10-pixel padding, at y 17, halfway
        // down the 34-pixel field. Both are scaled by the grab's device pixel ratio because grab
        // renders at that ratio.
        return image.pixelColor(QPoint(int((10 + 7) * dpr), int(17 * dpr)));
    };
    EXPECT_EQ(swatchPixel(), body(RockColor::red));
    open()->actions().at(7)->trigger();
    EXPECT_EQ(swatchPixel(), body(RockColor::pink));

    QRectF fieldRect;
    QVariant shown;
    // A custom painter replaces the default field drawing; this lambda only records what it is
    // given.
    menu->setFieldPainter([&](QPainter &, const QRectF &rect, const QVariant &selection) {
        fieldRect = rect;
        shown = selection;
    });
    menu->grab();
    EXPECT_EQ(shown, colour(RockColor::pink));
    EXPECT_EQ(fieldRect.left(), 10);
    // padding 10, chevron 9, spacing 4, the space's 2 and spacing 4
    EXPECT_EQ(fieldRect.right(), 124 - 10 - 9 - 4 - 2 - 4);
    // The field rect spans the control's full height of 34.
    EXPECT_EQ(fieldRect.height(), 34);
}

TEST_F(SketchMenuTest, SizeIsAtLeastTheMinimumHeight)
{
    EXPECT_EQ(menu->sizeHint().height(), 34);
    EXPECT_EQ(menu->minimumSizeHint().height(), 34);
    // The width hint must leave room for the widest label, "ORIGINAL", on top of the minimum
    // width.
    EXPECT_GE(menu->sizeHint().width(),
              menu->minimumSizeHint().width()
                  + QFontMetrics(Theme::font(13, QFont::Normal)).horizontalAdvance("ORIGINAL"));
}

TEST(MenuSwatch, IsAFullSizeDotOfTheBodyColour)
{
    app();
    for (qreal dpr : {1.0, 2.0, 3.0}) {
        for (RockColor color : allCases<RockColor>()) {
            SCOPED_TRACE(rawValue(color).toStdString() + " @" + std::to_string(dpr));
            const QImage swatch = menuSwatch(color, dpr);
            // The swatch is 12 logical pixels, so its side is 12, 24 and 36 at the three ratios.
            const int side = qRound(12 * dpr);
            ASSERT_EQ(swatch.size(), QSize(side, side));
            EXPECT_EQ(swatch.devicePixelRatio(), dpr);
            EXPECT_EQ(swatch.pixelColor(side / 2, side / 2), body(color));
            // Transparent corners together with opaque edge midpoints show a circle that touches
            // all four edges.
            for (QPoint corner : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
                EXPECT_EQ(swatch.pixelColor(corner).alpha(), 0);
            // The circle reaches the image's edges.
            EXPECT_GT(swatch.pixelColor(0, side / 2).alpha(), 100);
            EXPECT_GT(swatch.pixelColor(side / 2, side - 1).alpha(), 100);
        }
    }
}
