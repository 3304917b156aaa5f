/*
 * Checks Chevron's geometry and drawing. Size and line width follow from the width passed to the
 * constructor, whatever the direction. paint places the tip and the open ends on the sides its
 * Direction names.
 */
#include "Render/Chevron.h"

#include "QtTestApplication.h"
#include "Render/Theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(Chevron, FrameIsFiveNinthsAsHighAsWide)
{
    struct Case {
        qreal width;
        QSizeF size;
        qreal line;
    };
    for (const Case c : {Case{9, {9, 5}, 1.6}, Case{7, {7, 35.0 / 9}, 7 * 1.6 / 9}, Case{18, {18, 10}, 3.2}}) {
        for (auto direction : {Chevron::Direction::down, Chevron::Direction::up, Chevron::Direction::left}) {
            const Chevron chevron(direction, c.width);
            EXPECT_DOUBLE_EQ(chevron.size().width(), c.size.width());
            EXPECT_DOUBLE_EQ(chevron.size().height(), c.size.height());
            EXPECT_DOUBLE_EQ(chevron.lineWidth(), c.line);
        }
    }
}

TEST(Chevron, PointsWhereItsDirectionSays)
{
    QtTestApplication::ensureWidgets();
    // A 36 × 20 chevron drawn at (20, 28) in a 76 × 76 image: the frame's
    // centre is (38, 38); the tip lies 10 from it the way the arrow points,
    // the open ends 10 the other way.
    struct Case {
        Chevron::Direction direction;
        QPoint tip;
        QPoint openSide;
    };
    const Case cases[] = {
        {Chevron::Direction::down, {38, 47}, {38, 29}},
        {Chevron::Direction::up, {38, 29}, {38, 47}},
        {Chevron::Direction::left, {29, 38}, {47, 38}},
    };
    for (const Case &c : cases) {
        // Each direction paints into a fresh transparent image, so an alpha of 0 at a point means
        // nothing was drawn there.
        QImage image(76, 76, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            Chevron(c.direction, 36).paint(painter, {20, 28});
        }
        // The tip pixel must equal Theme::inkSoft exactly, meaning the stroke fully covers it with
        // no blending.
        EXPECT_EQ(image.pixelColor(c.tip), Theme::inkSoft()) << int(c.direction);
        EXPECT_EQ(image.pixelColor(c.openSide).alpha(), 0) << int(c.direction);
    }
}

} // namespace
