#include "PanelSize.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelSize, ZoomFromTheEnvironmentValue)
{
    struct Case {
        const char *value;
        qreal zoom;
    };
    for (const Case c : {Case{"", 1}, Case{"2", 2}, Case{"1.5", 1.5}, Case{"4", 4}, Case{"1", 1}, Case{"0.5", 1},
                         Case{"5", 1}, Case{"abc", 1}, Case{"2x", 1}, Case{" 2", 1}, Case{"nan", 1}, Case{"inf", 1}})
        EXPECT_EQ(PanelSize::zoomFrom(QString::fromLatin1(c.value)), c.zoom) << c.value;
}

// y-up rectangles: (x, y) is the bottom-left corner.
const QRectF screen900(0, 0, 1440, 900);

TEST(PanelSize, TallHeightRule)
{
    EXPECT_EQ(PanelSize::tallHeight(900), 600);
    EXPECT_EQ(PanelSize::tallHeight(600), 470);
    EXPECT_EQ(PanelSize::tallHeight(1000), 667);
}

TEST(PanelSize, FrameUnderTheIcon)
{
    const QRectF icon(700, 876, 24, 24); // in the top bar
    const QRectF frame = PanelSize::panelFrame(icon, QRectF(0, 0, 1440, 876), false, 0, 1);
    EXPECT_EQ(frame, QRectF(712 - 160, 876 - 470 - 8, 320, 470));
    const QRectF tall = PanelSize::panelFrame(icon, screen900, true, 0, 1);
    EXPECT_EQ(tall.height(), 600);
}

TEST(PanelSize, FrameStaysOnTheScreen)
{
    // Near the right edge: the right edge sits 8 inside the visible frame.
    const QRectF right = PanelSize::panelFrame(QRectF(1420, 876, 20, 20), screen900, false, 0, 1);
    EXPECT_EQ(right.right(), 1440 - 8);
    // Near the left edge.
    EXPECT_EQ(PanelSize::panelFrame(QRectF(0, 876, 20, 20), screen900, false, 0, 1).left(), 8);
    // A bottom tray: the panel cannot go below the screen's margin.
    EXPECT_EQ(PanelSize::panelFrame(QRectF(700, 0, 24, 24), screen900, false, 0, 1).top(), 8);
    // A low screen cuts the content to fit; with a title strip too.
    EXPECT_EQ(PanelSize::panelFrame(QRectF(700, 470, 24, 24), QRectF(0, 0, 1024, 480), true, 0, 1).height(), 480 - 16);
    EXPECT_EQ(PanelSize::panelFrame(QRectF(700, 470, 24, 24), QRectF(0, 0, 1024, 480), true, 28, 1).height(), 480 - 16);
}

TEST(PanelSize, ZoomScalesWidthAndHeight)
{
    const QRectF frame = PanelSize::panelFrame(QRectF(1000, 1400, 24, 24), QRectF(0, 0, 2560, 1416), false, 0, 2);
    EXPECT_EQ(frame.width(), 640);
    EXPECT_EQ(frame.height(), 940);
}

} // namespace
