#pragma once

// The seat model of a week's rock pile: which row and seat a rock takes from
// its index, where seats lie, how high the pile is, how a rock leans, and how
// the list is rearranged when a rock is removed. Pure and deterministic.
//
// Units are points; x grows to the right from the pile's centre line, heights
// grow upward from the pile's bottom edge.

#include <QList>

#include <array>

struct RockPile {
    struct Tier {
        int seats;
        double size;  // edge of each rock's square frame
        double shift; // sideways, in seat spacings
    };
    struct Place {
        int row;
        int seat;
        bool operator==(const Place &) const = default;
    };

    // The ten lowest rows; every row above holds one rock.
    static const std::array<Tier, 10> tiers;
    static Tier row(int r);

    static QList<int> fillOrder(int n);
    static Place place(qsizetype index);
    static qsizetype firstIndex(int row);
    static double seatOffset(int row, int seat);
    static double rowCenter(int row);
    static double pileHeight(qsizetype count);
    static double contactTilt(int row, double x);
    static qsizetype nearestSeat(qsizetype index, qsizetype count);

    // The list with the rock at `index` removed and the rocks above it sliding
    // down into the gap, one per row; unchanged when index is out of range.
    template <class T>
    static QList<T> collapsed(QList<T> items, qsizetype index)
    {
        const qsizetype length = items.size();
        if (index < 0 || index >= length)
            return items;
        const qsizetype last = length - 1;
        const int lastRow = place(last).row;
        qsizetype hole = index;
        while (place(hole).row < lastRow) {
            const qsizetype above = nearestSeat(hole, length);
            items[hole] = items[above];
            hole = above;
        }
        if (hole != last)
            items[hole] = items[last];
        items.removeLast();
        return items;
    }
};
