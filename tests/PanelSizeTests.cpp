/*
 * Checks how a zoom factor is read from an environment string and how the tall panel height
 * follows from a screen height.
 */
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

TEST(PanelSize, TallHeightRule)
{
    // Two thirds of the screen height, rounded: 900 gives 600 and 1000 gives 667, while 600 would
    // give 400 and comes out as 470.
    EXPECT_EQ(PanelSize::tallHeight(900), 600);
    EXPECT_EQ(PanelSize::tallHeight(600), 470);
    EXPECT_EQ(PanelSize::tallHeight(1000), 667);
}

} // namespace
