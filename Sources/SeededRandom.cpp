#include "SeededRandom.h"

#include <cmath>
#include <limits>

namespace {
constexpr quint64 multiplier = 6364136223846793005ULL;
constexpr quint64 increment = 1442695040888963407ULL;

// seed × 1000003 rounded half away from zero, as a signed 64-bit integer. A
// seed read from a damaged document can be huge; saturate instead of the
// undefined conversion.
qint64 scaledSeed(double seed)
{
    const double x = std::round(seed * 1000003.0);
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(x);
}
} // namespace

SeededRandom::SeededRandom(double seed)
{
    const quint64 x = quint64(scaledSeed(seed));
    m_state = (x + 0x9E3779B97F4A7C15ULL) * multiplier + increment;
}

double SeededRandom::next()
{
    m_state = m_state * multiplier + increment;
    return double(m_state >> 11) / 9007199254740992.0; // 2^53
}
