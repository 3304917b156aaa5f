#include "RockPile.h"

#include <gtest/gtest.h>

namespace {

TEST(RockPileSeats, FillOrderFromTheMiddleOutLeftFirst)
{
    EXPECT_EQ(RockPile::fillOrder(5), (QList<int>{2, 1, 3, 0, 4}));
    EXPECT_EQ(RockPile::fillOrder(4), (QList<int>{1, 2, 0, 3}));
    EXPECT_EQ(RockPile::fillOrder(3), (QList<int>{1, 0, 2}));
    EXPECT_EQ(RockPile::fillOrder(2), (QList<int>{0, 1}));
    EXPECT_EQ(RockPile::fillOrder(1), (QList<int>{0}));
}

TEST(RockPileSeats, PlaceAndFirstIndexOfEachRow)
{
    // The first index of rows 0…12: five, five, four, four, three ×3, two ×3,
    // then one rock a row.
    const QList<qsizetype> firsts{0, 5, 10, 14, 18, 21, 24, 27, 29, 31, 33, 34, 35};
    for (int row = 0; row < firsts.size(); ++row) {
        EXPECT_EQ(RockPile::firstIndex(row), firsts[row]) << row;
        EXPECT_EQ(RockPile::place(firsts[row]), (RockPile::Place{row, 0})) << row;
        if (row > 0) {
            const qsizetype lastOfBelow = firsts[row] - 1;
            EXPECT_EQ(RockPile::place(lastOfBelow).row, row - 1);
            EXPECT_EQ(RockPile::place(lastOfBelow).seat, RockPile::row(row - 1).seats - 1);
        }
    }
    EXPECT_EQ(RockPile::place(33 + 500), (RockPile::Place{510, 0}));
}

TEST(RockPileSeats, SeatOffsets)
{
    const double row0[] = {0, -42.16, 42.16, -84.32, 84.32};
    const double row1[] = {9.549, -28.647, 47.744, -66.842, 85.94};
    for (int seat = 0; seat < 5; ++seat) {
        EXPECT_NEAR(RockPile::seatOffset(0, seat), row0[seat], 1e-9) << seat;
        EXPECT_NEAR(RockPile::seatOffset(1, seat), row1[seat], 1e-3) << seat;
    }
    EXPECT_NEAR(RockPile::seatOffset(10, 0), 0, 1e-9);
    EXPECT_NEAR(RockPile::seatOffset(11, 0), 13.188, 1e-3);
}

TEST(RockPileSeats, RowSizesAboveTheTiers)
{
    EXPECT_EQ(RockPile::row(10).size, 67);
    EXPECT_EQ(RockPile::row(11).size, 66);
    EXPECT_EQ(RockPile::row(400).size, 66);
    EXPECT_EQ(RockPile::row(400).seats, 1);
}

TEST(RockPileHeights, RowCentres)
{
    const double centres[] = {46, 88.66, 129.88, 169.66, 208, 244.9, 280.36, 314.88, 348.44, 381.04, 413.18};
    for (int row = 0; row < 11; ++row)
        EXPECT_NEAR(RockPile::rowCenter(row), centres[row], 1e-9) << row;
    // The tall spire continues by the same rule, one step per row.
    double walked = RockPile::rowCenter(11);
    for (int row = 12; row < 40; ++row) {
        walked += 0.5 * 66 + 0.5 * 66 - 0.52 * 66;
        EXPECT_NEAR(RockPile::rowCenter(row), walked, 1e-9) << row;
    }
}

TEST(RockPileHeights, PileHeights)
{
    EXPECT_EQ(RockPile::pileHeight(0), 0);
    struct Case {
        qsizetype rocks;
        double height;
    };
    for (const Case c : {Case{1, 92}, Case{5, 92}, Case{6, 133.16}, Case{10, 133.16}, Case{11, 172.88},
                         Case{14, 172.88}, Case{34, 446.68}})
        EXPECT_NEAR(RockPile::pileHeight(c.rocks), c.height, 1e-9) << c.rocks;
}

TEST(RockPileLean, ContactTilt)
{
    EXPECT_EQ(RockPile::contactTilt(0, 30), 0);
    // The sixth rock rests in the gap right of row 0's centre rock.
    EXPECT_NEAR(RockPile::contactTilt(1, 9.549), 7.9, 0.05);
    // Directly on a rock and in the middle of a gap: upright.
    EXPECT_NEAR(RockPile::contactTilt(1, 42.16), 0, 1e-9);
    EXPECT_NEAR(RockPile::contactTilt(1, 21.08), 0, 1e-9);
    // The first spire rock over the two-rock row 9.
    EXPECT_NEAR(RockPile::contactTilt(10, 0), -8, 1e-9);
    // Overhanging an end leans outward, at most 12 degrees.
    EXPECT_NEAR(RockPile::contactTilt(1, 84.32 + 0.37 * 92 * 0.5), 6, 1e-9);
    EXPECT_EQ(RockPile::contactTilt(1, -500), -12);
    EXPECT_EQ(RockPile::contactTilt(1, 500), 12);
}

QList<char> rocks(int count)
{
    QList<char> list;
    for (int i = 0; i < count; ++i)
        list.append(char('A' + i));
    return list;
}

QList<char> chars(const char *text)
{
    return QList<char>(text, text + strlen(text));
}

TEST(RockPileCollapse, RocksAboveSlideIntoTheGap)
{
    EXPECT_EQ(RockPile::collapsed(rocks(12), 0), chars("FBCDELGHIJK"));
    EXPECT_EQ(RockPile::collapsed(rocks(7), 1), chars("AGCDEF"));
}

TEST(RockPileCollapse, TopRowOrLastRockOnlyMovesTheLast)
{
    EXPECT_EQ(RockPile::collapsed(rocks(12), 11), chars("ABCDEFGHIJK"));
    EXPECT_EQ(RockPile::collapsed(rocks(12), 10), chars("ABCDEFGHIJL"));
    EXPECT_EQ(RockPile::collapsed(rocks(3), 1), chars("AC"));
    // isEmpty, not == {}: Qt 6.4 compares an emptied list with a never
    // allocated one by passing a null pointer to memcmp.
    EXPECT_TRUE(RockPile::collapsed(rocks(1), 0).isEmpty());
}

TEST(RockPileCollapse, OneRockMovesDownPerRowAbove)
{
    // 40 rocks reach row 16; removing a bottom rock moves one rock from each
    // row above it and shortens the list by one.
    const QList<char> before = rocks(40);
    const QList<char> after = RockPile::collapsed(before, 2);
    ASSERT_EQ(after.size(), 39);
    int moved = 0;
    for (int i = 0; i < 39; ++i)
        moved += after[i] != before[i];
    EXPECT_EQ(moved, RockPile::place(39).row);
}

TEST(RockPileCollapse, OutOfRangeIsUnchanged)
{
    EXPECT_EQ(RockPile::collapsed(rocks(4), -1), rocks(4));
    EXPECT_EQ(RockPile::collapsed(rocks(4), 4), rocks(4));
    EXPECT_EQ(RockPile::collapsed(QList<char>{}, 0), QList<char>{});
}

} // namespace
