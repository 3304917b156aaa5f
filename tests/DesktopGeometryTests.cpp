/*
 * Checks that DesktopGeometry turns y-down screen rectangles into y-up desktop rectangles about a
 * primary screen 800 high, and back again without loss. The cases cover bars, a work area, a
 * zero-size point and a screen above the primary, and the matching point flips are checked too.
 */
#include "Platform/DesktopGeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopGeometry, FlipsAboutThePrimaryScreensHeightBothWays)
{
    struct Case {
        const char *what;
        QRectF screen; // y-down
        DesktopRect desktop;
    };
    const Case cases[] = {
        {"a 24-pt bar along the top", QRectF(0, 0, 1280, 24), {0, 776, 1280, 24}},
        {"a 24-pt bar along the bottom", QRectF(0, 776, 1280, 24), {0, 0, 1280, 24}},
        {"the work area under a top bar", QRectF(0, 24, 1280, 776), {0, 0, 1280, 776}},
        {"a click point", QRectF(640, 12, 0, 0), {640, 788, 0, 0}},
        {"a screen above the primary", QRectF(0, -1080, 1920, 1080), {0, 800, 1920, 1080}},
    };
    for (const Case &c : cases) {
        const DesktopRect desktop = DesktopGeometry::toDesktop(c.screen, 800);
        EXPECT_EQ(desktop, c.desktop) << c.what;
        // The y-up top edge is the height minus the screen top. For the screen above the primary,
        // 800 − (−1080) = 1880, which is its origin 800 plus its height 1080.
        EXPECT_EQ(desktop.top(), 800 - c.screen.top()) << c.what;
        EXPECT_EQ(DesktopGeometry::toScreen(desktop, 800), c.screen) << c.what;
    }
    EXPECT_EQ(DesktopGeometry::toYUp(QPointF(5, 30), 800), QPointF(5, 770));
    EXPECT_EQ(DesktopGeometry::toYDown(QPointF(5, 770), 800), QPointF(5, 30));
}

} // namespace
