#include "Views/Tower/RockPileView.h"

#include "Render/RockView.h"
#include "RockPile.h"

#include "QtTestApplication.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

Wish wish(double seed, std::optional<RockAppearance> rock = std::nullopt)
{
    return Wish{QUuid::createUuid(), QStringLiteral("소원"), Timestamp{0}, std::nullopt, seed, rock};
}

QList<Wish> wishes(int count, double seed = 0.5)
{
    QList<Wish> list;
    for (int i = 0; i < count; ++i)
        list.append(wish(seed));
    return list;
}

class RockPileViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    // A pile widget whose motion only moves when the test says so.
    void make(const QList<Wish> &list, QSize size = {320, 500})
    {
        pile = std::make_unique<RockPileView>();
        pile->setFrameTimersEnabled(false);
        pile->setWishes(list);
        pile->resize(size);
    }

    void click(QPointF at) { QTest::mouseClick(pile.get(), Qt::LeftButton, {}, at.toPoint()); }

    std::unique_ptr<RockPileView> pile;
};

TEST_F(RockPileViewTest, RocksSitOnTheirSeatsWithTheContactLean)
{
    make(wishes(6));
    EXPECT_EQ(pile->pileHeight(), RockPile::pileHeight(6));
    // The sixth rock opens row 1 right of the centre rock and leans into the gap.
    const RockPileView::Placement sixth = pile->placement(5);
    EXPECT_NEAR(sixth.center.x(), 9.549, 1e-3);
    EXPECT_NEAR(sixth.center.y(), 88.66, 1e-3);
    EXPECT_NEAR(sixth.lean, 7.9, 0.05);
    EXPECT_EQ(sixth.size, 89);
    EXPECT_EQ(sixth.scale, 1);
    EXPECT_EQ(sixth.opacity, 1);
    EXPECT_FALSE(sixth.showsFace);
    EXPECT_EQ(sixth.z, 5);

    // The seed nudges a rock sideways and down and adds to its lean.
    make({wish(0.9)});
    const RockPileView::Placement nudged = pile->placement(0);
    EXPECT_NEAR(nudged.center.x(), 92 * 0.4 * 0.12, 1e-9);
    EXPECT_NEAR(nudged.center.y(), 46 - 92 * 0.4 * 0.08, 1e-9);
    EXPECT_NEAR(nudged.lean, 0.4 * 4, 1e-9);

    make({});
    EXPECT_EQ(pile->pileHeight(), 0);
    EXPECT_FALSE(pile->rockAt(QPointF(160, 480)));
}

TEST_F(RockPileViewTest, TapsCountOnlyInsideTheInnerCircle)
{
    // One rock of size 92 at the bottom centre: its tap circle has radius
    // 46 × 0.72 = 33.12, or 37.76 while it is opened (scale 1.14).
    const Wish only = wish(0.5);
    make({only});
    const QPointF centre = pile->rockCenter(0);
    ASSERT_EQ(centre, QPointF(160, 500 - 46));
    QSignalSpy taps(pile.get(), &RockPileView::tapped);
    QSignalSpy background(pile.get(), &RockPileView::backgroundTapped);

    struct Case {
        QPointF offset;
        bool selected;
        bool hits;
    };
    const Case cases[] = {
        {{0, 0}, false, true},    {{32, 0}, false, true},  {{0, -32}, false, true},
        {{35, 0}, false, false},  {{35, 0}, true, true},   {{24, 24}, false, false},
        {{40, 40}, false, false}, {{40, 40}, true, false}, {{-23, 23}, false, true},
    };
    for (const Case &c : cases) {
        pile->setSelectedID(c.selected ? std::optional(only.id) : std::nullopt);
        taps.clear();
        background.clear();
        click(pile->rockCenter(0) + c.offset);
        EXPECT_EQ(taps.size(), c.hits ? 1 : 0) << c.offset.x() << "," << c.offset.y() << " " << c.selected;
        EXPECT_EQ(background.size(), c.hits ? 0 : 1);
        if (c.hits) {
            EXPECT_EQ(taps.first().first().value<Wish>().id, only.id);
        }
        // The opened rock is lifted by 6.
        EXPECT_EQ(pile->rockCenter(0), QPointF(160, 500 - 46 - (c.selected ? 6 : 0)));
    }
}

TEST_F(RockPileViewTest, TheTopmostRockTakesTheTap)
{
    // Rocks 0 and 1 of the bottom row overlap between their centres.
    const QList<Wish> list = wishes(2);
    make(list);
    const QPointF between = (pile->rockCenter(0) + pile->rockCenter(1)) / 2;
    EXPECT_EQ(pile->rockAt(between), 1);
    pile->setSelectedID(list[0].id);
    EXPECT_EQ(pile->rockAt((pile->rockCenter(0) + pile->rockCenter(1)) / 2), 0);
    EXPECT_EQ(pile->placement(0).z, 10000);

    // A press on one rock released on another is no tap.
    QSignalSpy taps(pile.get(), &RockPileView::tapped);
    QTest::mousePress(pile.get(), Qt::LeftButton, {}, pile->rockCenter(0).toPoint() + QPoint(20, 0));
    QTest::mouseRelease(pile.get(), Qt::LeftButton, {}, pile->rockCenter(1).toPoint() - QPoint(20, 0));
    EXPECT_EQ(taps.size(), 0);
}

TEST_F(RockPileViewTest, SelectionAndVanishingMoveAlongTheirAnimation)
{
    const QList<Wish> list = wishes(3);
    make(list);
    pile->setSelectedID(list[1].id, Animation::spring(0.3, 0.7));
    EXPECT_EQ(pile->placement(1).scale, 1);
    EXPECT_TRUE(pile->placement(1).showsFace);
    pile->step(0.05);
    const qreal early = pile->placement(1).scale;
    EXPECT_GT(early, 1);
    EXPECT_LT(early, 1.14);
    pile->finishAnimations();
    EXPECT_NEAR(pile->placement(1).scale, 1.14, 1e-6);
    EXPECT_NEAR(pile->placement(1).center.y(), RockPile::rowCenter(0) + 6, 1e-6);

    // Closing the card while the rock vanishes: it ends at 0.4, invisible
    // and no longer tappable.
    const Animation fade = Animation::easeIn(0.22);
    pile->setSelectedID(std::nullopt, fade);
    pile->setVanishingID(list[1].id, fade);
    pile->step(0.11);
    const RockPileView::Placement half = pile->placement(1);
    EXPECT_GT(half.opacity, 0);
    EXPECT_LT(half.opacity, 1);
    pile->finishAnimations();
    EXPECT_NEAR(pile->placement(1).scale, 0.4, 1e-9);
    EXPECT_EQ(pile->placement(1).opacity, 0);
    EXPECT_NE(pile->rockAt(pile->rockCenter(1)), 1);

    // Without an animation the change is immediate.
    pile->setVanishingID(std::nullopt);
    pile->setSelectedID(list[2].id);
    EXPECT_NEAR(pile->placement(2).scale, 1.14, 1e-9);
    EXPECT_EQ(pile->placement(1).opacity, 1);
}

TEST_F(RockPileViewTest, ADroppedRockFallsIntoItsSeatOnce)
{
    const QList<Wish> list = wishes(3);
    make(list);
    pile->setDropID(list[2].id);
    pile->show();
    const qreal seat = RockPile::rowCenter(0);
    EXPECT_NEAR(pile->placement(2).center.y(), seat + 90, 1e-9);
    EXPECT_NEAR(pile->placement(1).center.y(), seat, 1e-9);
    pile->step(0.07);
    EXPECT_NEAR(pile->placement(2).center.y(), seat + 90, 1e-9); // still waiting
    pile->step(0.1);
    const qreal falling = pile->placement(2).center.y();
    EXPECT_LT(falling, seat + 90);
    // It overshoots its seat and bounces back.
    qreal lowest = falling;
    for (int i = 0; i < 40; ++i) {
        pile->step(1.0 / 60);
        lowest = std::min(lowest, pile->placement(2).center.y());
    }
    EXPECT_LT(lowest, seat - 1);
    pile->finishAnimations();
    EXPECT_NEAR(pile->placement(2).center.y(), seat, 1e-6);

    // A pile first shown without a drop never drops a rock.
    make(list);
    pile->show();
    pile->setDropID(list[0].id);
    EXPECT_EQ(pile->remainingFall(), 0);
    EXPECT_NEAR(pile->placement(0).center.y(), seat, 1e-9);
}

TEST_F(RockPileViewTest, EveryTapOnABreakingRockWobblesIt)
{
    const QList<Wish> list = wishes(2);
    make(list);
    pile->setBreaking(list[0].id, 0, false);
    EXPECT_EQ(pile->placement(0).shake, 0);
    EXPECT_TRUE(pile->placement(0).showsFace);
    for (int stage = 1; stage <= 3; ++stage) {
        pile->setBreaking(list[0].id, stage, stage == 3);
        EXPECT_EQ(pile->shakePhase(), 0) << stage;
        pile->step(0.03);
        // Sideways by at most 0.09 × size, only the breaking rock.
        const qreal shake = pile->placement(0).shake;
        EXPECT_GT(std::abs(shake), 0.5) << stage;
        EXPECT_LE(std::abs(shake), 92 * 0.09 + 1e-9);
        EXPECT_EQ(pile->placement(1).shake, 0);
        pile->step(0.35);
        EXPECT_NEAR(pile->placement(0).shake, 0, 1e-9) << stage;
    }
    // The burst started with the third tap and flies out in 0.55 s.
    EXPECT_GT(pile->burstProgress(), 0.5);
    pile->step(0.2);
    EXPECT_EQ(pile->burstProgress(), 1);
    pile->setBreaking(std::nullopt, 0, false);
    EXPECT_EQ(pile->burstProgress(), 0);
}

TEST_F(RockPileViewTest, RemovingARockSlidesTheOthersAndShrinksItAway)
{
    // Seven rocks: removing index 1 moves the last rock (row 1) into the gap.
    const QList<Wish> list = wishes(7);
    make(list);
    const RockPileView::Placement last = pile->placement(6);
    const QList<Wish> collapsed = RockPile::collapsed(list, 1);
    ASSERT_EQ(collapsed[1].id, list[6].id);

    pile->setWishes(collapsed, Animation::spring(0.45, 0.6));
    // The moved rock starts where it was, in its old size.
    const RockPileView::Placement start = pile->placement(1);
    EXPECT_NEAR(start.center.x(), last.center.x(), 1e-9);
    EXPECT_NEAR(start.center.y(), last.center.y(), 1e-9);
    EXPECT_NEAR(start.size * start.scale, last.size, 1e-9);
    EXPECT_NEAR(start.lean, last.lean, 1e-9);
    pile->finishAnimations();
    const RockPileView::Placement end = pile->placement(1);
    EXPECT_NEAR(end.center.x(), RockPile::seatOffset(0, 1), 1e-9);
    EXPECT_NEAR(end.center.y(), RockPile::rowCenter(0), 1e-9);
    EXPECT_EQ(end.scale, 1);
    EXPECT_EQ(end.size, 92);

    // A new rock grows in from nothing.
    QList<Wish> more = collapsed;
    more.append(wish(0.5));
    pile->setWishes(more, Animation::spring(0.45, 0.6));
    EXPECT_LT(pile->placement(6).scale, 0.001);
    EXPECT_EQ(pile->placement(6).opacity, 0);
    pile->finishAnimations();
    EXPECT_EQ(pile->placement(6).scale, 1);
    EXPECT_EQ(pile->placement(6).opacity, 1);
}

// Renders the pile into an image at scale 2 clipped to `clip` (pile
// coordinates), the way a scrolled area paints it.
QImage paint(const RockPileView &pile, QRectF clip = {})
{
    QImage image(QSize(320, int(pile.height())) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!clip.isNull())
        painter.setClipRect(clip);
    pile.paintPile(painter, QPointF(160, pile.height()));
    return image;
}

TEST_F(RockPileViewTest, AWishWithoutItsOwnLookUsesThePilesLook)
{
    const RockAppearance blue{TumboltCharacter::tomong, RockColor::blue, RockExpression::smile, std::nullopt};
    Wish plain = wish(0.3);
    make({plain}, {320, 200});
    pile->setAppearance(blue);
    const QImage inherited = paint(*pile);
    plain.rock = blue;
    pile->setWishes({plain});
    pile->setAppearance(RockAppearance{});
    EXPECT_EQ(paint(*pile), inherited);
    plain.rock.reset();
    pile->setWishes({plain});
    EXPECT_NE(paint(*pile), inherited);
}

TEST_F(RockPileViewTest, PaintingMakesEachSpriteOnceAndOnlyForVisibleRocks)
{
    // A week of 60 rocks, about 1,300 pt tall; only its top shows.
    const QList<Wish> list = wishes(60, 0.37);
    make(list, {320, int(RockPile::pileHeight(60)) + 16});
    RockSpriteCache::clear();
    paint(*pile, QRectF(0, 0, 320, 120));
    const qsizetype topOnly = RockSpriteCache::count();
    EXPECT_GT(topOnly, 0);
    EXPECT_LT(topOnly, 12);

    // The whole pile, then a frame in the middle of every kind of motion:
    // no sprite is made again.
    pile->setSelectedID(list[3].id);
    pile->setBreaking(list[3].id, 2, false);
    paint(*pile);
    pile->setSelectedID(std::nullopt, Animation::easeIn(0.22));
    pile->setVanishingID(list[3].id, Animation::easeIn(0.22));
    pile->setWishes(RockPile::collapsed(list, 7), Animation::spring(0.45, 0.6));
    pile->step(0.05);
    paint(*pile); // the moved rocks in their new rows
    const qsizetype warm = RockSpriteCache::count();
    for (int frame = 0; frame < 4; ++frame) {
        pile->step(0.04);
        paint(*pile);
    }
    EXPECT_EQ(RockSpriteCache::count(), warm);
}

} // namespace
