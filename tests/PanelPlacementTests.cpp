#include "PanelPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const DesktopRect &r, std::ostream *os)
{
    *os << "{left " << r.left << ", bottom " << r.bottom << ", " << r.width << " × " << r.height << "}";
}

namespace {

using Edge = PanelPlacement::Edge;

// All y-up: a rectangle is {left, bottom, width, height}.
const DesktopRect screen{0, 0, 1440, 900};
const DesktopRect belowTopBar{0, 0, 1440, 876};     // a 24-pt bar at the top
const DesktopRect aboveBottomBar{0, 40, 1440, 860}; // a 40-pt bar at the bottom
const DesktopRect besideLeftBar{48, 0, 1392, 900};
const DesktopRect besideRightBar{0, 0, 1392, 900};

// The click point as an icon, for trays that report no geometry.
DesktopRect click(qreal x, qreal y)
{
    return {x, y, 0, 0};
}

struct Case {
    const char *what;
    DesktopRect icon;
    DesktopRect workArea;
    DesktopRect screen;
    bool tall;
    qreal chrome;
    qreal zoom;
    Edge edge;
    DesktopRect frame;
};

TEST(PanelPlacement, OpensOnTheSideFacingTheMiddleInsideTheWorkArea)
{
    const Case cases[] = {
        // A top bar, XEmbed geometry: centred under the icon, 8 below it.
        {"top bar, icon geometry",
         {700, 876, 24, 24},
         belowTopBar,
         screen,
         false,
         0,
         1,
         Edge::top,
         {712 - 160, 876 - 8 - 470, 320, 470}},
        {"top bar, tall", {700, 876, 24, 24}, screen, screen, true, 0, 1, Edge::top, {552, 876 - 8 - 600, 320, 600}},
        // An SNI host gives only the click, in the middle of a 30-pt bar: the
        // work area keeps the panel clear of the bar.
        {"top bar, click point",
         click(900, 885),
         {0, 0, 1440, 870},
         screen,
         false,
         0,
         1,
         Edge::top,
         {740, 870 - 8 - 470, 320, 470}},
        {"top bar, near the right edge",
         {1420, 876, 20, 20},
         screen,
         screen,
         false,
         0,
         1,
         Edge::top,
         {1440 - 8 - 320, 876 - 8 - 470, 320, 470}},
        {"top bar, near the left edge",
         {0, 876, 20, 20},
         screen,
         screen,
         false,
         0,
         1,
         Edge::top,
         {8, 876 - 8 - 470, 320, 470}},
        // A bottom bar: above the icon, not off the screen.
        {"bottom bar, icon geometry",
         {700, 8, 24, 24},
         aboveBottomBar,
         screen,
         false,
         0,
         1,
         Edge::bottom,
         {552, 48, 320, 470}},
        {"bottom bar, click point",
         click(1300, 20),
         aboveBottomBar,
         screen,
         false,
         0,
         1,
         Edge::bottom,
         {1440 - 8 - 320, 48, 320, 470}},
        {"bottom tray, no bar reserved",
         {700, 0, 24, 24},
         screen,
         screen,
         false,
         0,
         1,
         Edge::bottom,
         {552, 32, 320, 470}},
        // Side bars: beside the icon, centred on it vertically.
        {"left bar", {12, 450, 24, 24}, besideLeftBar, screen, false, 0, 1, Edge::left, {48 + 8, 462 - 235, 320, 470}},
        {"left bar, icon low", {12, 30, 24, 24}, besideLeftBar, screen, false, 0, 1, Edge::left, {56, 8, 320, 470}},
        {"right bar, click point",
         click(1416, 800),
         besideRightBar,
         screen,
         false,
         0,
         1,
         Edge::right,
         {1392 - 8 - 320, 900 - 8 - 470, 320, 470}},
        // A low screen cuts the content; a title strip counts in the frame.
        {"low screen",
         {700, 470, 24, 24},
         {0, 0, 1024, 480},
         {0, 0, 1024, 480},
         true,
         0,
         1,
         Edge::top,
         {552, 8, 320, 464}},
        {"low screen with a title strip",
         {700, 470, 24, 24},
         {0, 0, 1024, 480},
         {0, 0, 1024, 480},
         true,
         28,
         1,
         Edge::top,
         {552, 8, 320, 464}},
        // A narrow screen: the right margin wins.
        {"narrow screen",
         {200, 776, 24, 24},
         {0, 0, 300, 776},
         {0, 0, 300, 800},
         false,
         0,
         1,
         Edge::top,
         {300 - 8 - 320, 776 - 8 - 470, 320, 470}},
        // A tall portrait screen: the tall panel is two thirds of it.
        {"tall screen",
         {500, 1896, 24, 24},
         {0, 0, 1080, 1896},
         {0, 0, 1080, 1920},
         true,
         0,
         1,
         Edge::top,
         {352, 1896 - 8 - 1264, 320, 1264}},
        // Zoom scales the panel, not the gap or the margins.
        {"zoom 2",
         {1000, 1400, 24, 24},
         {0, 0, 2560, 1416},
         {0, 0, 2560, 1440},
         false,
         0,
         2,
         Edge::top,
         {1012 - 320, 1400 - 8 - 940, 640, 940}},
        {"zoom 2 at a bottom bar",
         {1000, 4, 24, 24},
         {0, 32, 2560, 1408},
         {0, 0, 2560, 1440},
         false,
         0,
         2,
         Edge::bottom,
         {692, 40, 640, 940}},
        // A second screen to the right of the first, bar at its top.
        {"second screen",
         {2000, 1056, 24, 24},
         {1440, 0, 1920, 1056},
         {1440, 0, 1920, 1080},
         false,
         0,
         1,
         Edge::top,
         {1852, 1056 - 8 - 470, 320, 470}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PanelPlacement::trayEdge(c.icon, c.workArea, c.screen), c.edge);
        const DesktopRect frame = PanelPlacement::frame(c.icon, c.workArea, c.screen, c.tall, c.chrome, c.zoom);
        EXPECT_EQ(frame, c.frame);
        // Always inside the work area with the margins (the narrow screen
        // aside, whose left margin gives way).
        if (c.workArea.width >= frame.width + 16) {
            EXPECT_GE(frame.left, c.workArea.left + 8);
        }
        EXPECT_LE(frame.right(), c.workArea.right() - 8);
        EXPECT_GE(frame.bottom, c.workArea.bottom + 8);
        EXPECT_LE(frame.top(), c.workArea.top() - 8);
    }
}

TEST(PanelPlacement, AnIconInsideTheWorkAreaTakesTheNearestEdgeTopOrBottomInACorner)
{
    struct EdgeCase {
        DesktopPoint at;
        Edge edge;
    };
    for (const EdgeCase c :
         {EdgeCase{{1435, 890}, Edge::top}, EdgeCase{{5, 5}, Edge::bottom}, EdgeCase{{10, 450}, Edge::left},
          EdgeCase{{1430, 300}, Edge::right}, EdgeCase{{720, 600}, Edge::top}, EdgeCase{{720, 200}, Edge::bottom}}) {
        EXPECT_EQ(PanelPlacement::trayEdge(click(c.at.x, c.at.y), screen, screen), c.edge) << c.at.x << "," << c.at.y;
    }
}

} // namespace
