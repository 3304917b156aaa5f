/*
 * Pins down SeededRandom's output. Seed 0.5 must give a fixed sequence to six decimals, and equal
 * seeds must give equal sequences while a nearby seed gives another. Every double seed, including
 * NaN, infinity and huge or negative values, must yield numbers in [0, 1).
 */
#include "SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SeededRandom, KnownSequenceForOneHalf)
{
    SeededRandom random(0.5);
    // The tolerance of 5e-7 covers rounding the expected values to six decimals.
    for (double expected : {0.822733, 0.823959, 0.292690, 0.016684, 0.097956})
        EXPECT_NEAR(random.next(), expected, 5e-7);
}

TEST(SeededRandom, SameSeedSameSequenceOtherSeedOtherSequence)
{
    SeededRandom a(0.123), b(0.123), c(0.124);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const double x = a.next();
        EXPECT_EQ(x, b.next());
        // Seeds 0.123 and 0.124 need differ in only one of the 100 draws for this to pass.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
}

TEST(SeededRandom, AnySeedGivesNumbersInUnitRange)
{
    // Seeds from a damaged document: huge, negative, not a number.
    for (double seed : {0.0, 0.999999999, -0.5, 1e300, -1e300, 9.3e12, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        SeededRandom random(seed);
        for (int i = 0; i < 1000; ++i) {
            const double x = random.next();
            ASSERT_GE(x, 0.0) << seed;
            ASSERT_LT(x, 1.0) << seed;
        }
    }
}

} // namespace
