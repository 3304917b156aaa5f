#pragma once

#include <QtGlobal>

// A deterministic generator of numbers in [0, 1) made from a wish's seed, so a
// rock cracks and bursts the same way every time. A 64-bit LCG; the top 53
// bits of the state make each number.
class SeededRandom {
public:
    explicit SeededRandom(double seed);
    double next();

private:
    quint64 m_state;
};
