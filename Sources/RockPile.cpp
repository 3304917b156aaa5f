/*
 * Turns a rock's index into a row and seat and derives every measure from that. Rows fill
 * bottom-up, the ten tiers first (33 rocks) and then one rock per row; within a row fillOrder puts
 * the rocks centre-out. place and firstIndex convert between index and row, and seatOffset,
 * rowCenter and row feed pileHeight, contactTilt and nearestSeat.
 */
#include "RockPile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

const std::array<RockPile::Tier, 10> RockPile::tiers{{
    {5, 92, 0},
    {5, 89, 0.25},
    {4, 86, 0},
    {4, 83, -0.25},
    {3, 80, 0},
    {3, 77, 0.25},
    {3, 74, -0.25},
    {2, 72, 0},
    {2, 70, 0.25},
    {2, 68, -0.25},
}};

namespace {
constexpr int tierCount = 10;
constexpr qsizetype tierRocks = 33; // rocks in the ten lowest rows
} // namespace

RockPile::Tier RockPile::row(int r)
{
    if (r >= 0 && r < tierCount)
        return tiers[size_t(r)];
    // One seat above the tiers: 67 pt at row 10, 66 pt from row 11 on.
    return {1, std::max(67.0 - (r - 10), 66.0), 0};
}

QList<int> RockPile::fillOrder(int n)
{
    QList<int> order(std::max(n, 0));
    std::iota(order.begin(), order.end(), 0);
    // Slots are sorted by distance from the middle, ties in index order: n = 5 gives 2, 1, 3, 0,
    // 4.
    const double half = (n - 1) * 0.5;
    std::stable_sort(order.begin(), order.end(),
                     [half](int a, int b) { return std::abs(a - half) < std::abs(b - half); });
    return order;
}

RockPile::Place RockPile::place(qsizetype index)
{
    if (index >= tierRocks)
        return {int(tierCount + (index - tierRocks)), 0};
    int r = 0;
    // Subtracts whole rows: index 12 → 12 − 5 − 5 = 2, so row 2, seat 2.
    while (index >= tiers[size_t(r)].seats) {
        index -= tiers[size_t(r)].seats;
        ++r;
    }
    return {r, int(index)};
}

qsizetype RockPile::firstIndex(int r)
{
    if (r <= 0)
        return 0;
    if (r >= tierCount)
        return tierRocks + (r - tierCount);
    qsizetype sum = 0;
    for (int k = 0; k < r; ++k)
        sum += tiers[size_t(k)].seats;
    return sum;
}

double RockPile::seatOffset(int r, int seat)
{
    const Tier t = row(r);
    const double half = (t.seats - 1) * 0.5;
    const double position = t.shift + (fillOrder(t.seats)[seat] - half);
    double spacing = t.size * 0.66;
    if (t.seats >= 2)
        spacing = std::min(spacing, std::max(0.0, (134 - 0.54 * t.size) / (half + std::abs(t.shift))));
    double x = position * spacing;
    if (r >= tierCount)
        x += 20 * std::sin((r - 10) * 0.72);
    return x;
}

double RockPile::rowCenter(int r)
{
    // Above row 11 every rock is 66 pt, so each row adds the same step; no
    // need to walk a tall spire row by row.
    constexpr int constantFrom = 11;
    // Each row rests on the one below, overlapping it by 52% of the lower rock's size; step(0) =
    // 46 + 44.5 − 47.84 = 42.66.
    auto step = [](int k) { return 0.5 * row(k).size + 0.5 * row(k + 1).size - 0.52 * row(k).size; };
    double center = 46;
    const int walked = std::min(r, constantFrom);
    for (int k = 0; k < walked; ++k)
        center += step(k);
    if (r > constantFrom)
        center += (r - constantFrom) * step(constantFrom);
    return center;
}

double RockPile::pileHeight(qsizetype count)
{
    if (count <= 0)
        return 0;
    const int top = place(count - 1).row;
    return rowCenter(top) + 0.5 * row(top).size;
}

double RockPile::contactTilt(int r, double x)
{
    if (r <= 0)
        return 0;
    const Tier below = row(r - 1);
    QList<double> edges;
    edges.reserve(below.seats);
    for (int s = 0; s < below.seats; ++s)
        edges.append(seatOffset(r - 1, s));
    std::sort(edges.begin(), edges.end());
    const qsizetype m = edges.size();

    qsizetype i = -1;
    for (qsizetype k = 0; k < m; ++k) {
        if (edges[k] <= x)
            i = k;
    }
    // Between two neighbours below, the lean follows one sine period: zero over each rock and
    // midway, ±8 at the quarter points.
    if (i >= 0 && i < m - 1) {
        const double t = (x - edges[i]) / (edges[i + 1] - edges[i]);
        return 8 * std::sin(2 * std::numbers::pi * t);
    }
    // Past an outer rock, or exactly on the last one, the lean grows with the distance, capped at
    // ±12 from 0.37 of the lower rock's size away.
    const double edge = x < edges.first() ? edges.first() : edges.last();
    const double q = (x - edge) / (0.37 * below.size);
    return std::clamp(12 * q, -12.0, 12.0);
}

qsizetype RockPile::nearestSeat(qsizetype index, qsizetype count)
{
    const Place p = place(index);
    const double x = seatOffset(p.row, p.seat);
    const qsizetype first = firstIndex(p.row + 1);
    const qsizetype end = std::min(first + row(p.row + 1).seats, count);
    qsizetype best = first;
    double bestDistance = INFINITY;
    for (qsizetype i = first; i < end; ++i) {
        const Place above = place(i);
        const double distance = std::abs(seatOffset(above.row, above.seat) - x);
        // On a tie the lower index wins; with no rock above, first is returned as is.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}
