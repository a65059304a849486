/*
 * Table-driven checks of the numeric helpers: truncation and rounding, range mapping, clamps,
 * tolerance comparisons, binary GCD, seeded random draws and per-channel colour scaling. In each
 * table row the value a call produced sits beside the value expected, and the loop streams the row
 * index so that a failure names its row.
 */
#include <gtest/gtest.h>

#include "foundation/NumberHelpers.h"
#include "platform/core/Rand.h"

TEST(NumberHelpersTest, RoundingAndTruncation)
{
    struct Case {
        double got;
        double expected;
    };
    // TruncateToStep cuts toward zero to a multiple of the step (7.9 with step 2 gives 6), and
    // step 0 leaves the value alone. ScalePer10000To32767(-5000) is -16383.5, which rounds away to
    // -16384. The MapRangeRounded rows fit 100 + x·1000/10 with x held to 0..10: 5 gives 600, 20
    // gives 1100, and -3 or an empty input range gives 100. Negative decimals truncate left of the
    // point (1234.5 becomes 1200). 0.145 * 100 lies just under 14.5 in binary yet expects 15,
    // while 14.4999 gives 14. "%0.2e" keeps three significant digits, so 12345 becomes 12300.
    const Case cases[] = {
        {TruncateToStep(7.9, 2), 6},
        {TruncateToStep(-7.9, 2), -6},
        {TruncateToStep(7.9, 0), 7.9},
        {RoundHalfAway(2.5), 3},
        {RoundHalfAway(-2.5), -3},
        {RoundHalfAway(-2.4), -2},
        {ScalePer10000To32767(10000), 32767},
        {ScalePer10000To32767(-5000), -16384},
        {MapRangeRounded(0, 10, 100, 1000, 5), 600},
        {MapRangeRounded(0, 10, 100, 1000, 20), 1100},
        {MapRangeRounded(0, 10, 100, 1000, -3), 100},
        {MapRangeRounded(0, 0, 100, 1000, 5), 100},
        {TruncateToDecimals(-2.567, 2), -2.56},
        {TruncateToDecimals(1234.5, -2), 1200},
        {TruncateToDecimals(2.567, 0), 2},
        // Cut as the decimal typed, not as its binary neighbour.
        {TruncateToDecimals(0.3, 4), 0.3},
        {TruncateToDecimals(-2.3, 4), -2.3},
        {TruncateToDecimals(0.0003, 4), 0.0003},
        {TruncateToDecimals(1.23456, 4), 1.2345},
        {TruncateToDecimals(-1.23456, 4), -1.2345},
        {RoundToNearestUnit(2.01 * 100), 201},
        {RoundToNearestUnit(0.29 * 100), 29},
        {RoundToNearestUnit(0.145 * 100), 15},
        {RoundToNearestUnit(-0.145 * 100), -15},
        {RoundToNearestUnit(1.5), 2},
        {RoundToNearestUnit(14.4999), 14},
        {RoundAwayToHundredths(1.001), 1.01},
        {RoundAwayToHundredths(-1.001), -1.01},
        {RoundByFormat("%0.3f", 2.71828), 2.718},
        {RoundByFormat("%0.2e", 12345), 12300},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_DOUBLE_EQ(cases[i].got, cases[i].expected) << i;
    // Values outside the 16-bit range saturate at its limits instead of wrapping.
    EXPECT_EQ(ClampToShort(40000), 32767);
    EXPECT_EQ(ClampToShort(-40000), -32768);
    EXPECT_EQ(ClampToShort(-5), -5);
}

TEST(NumberHelpersTest, ComparisonsAndClamps)
{
    // 104 is within 5 % of 100 and 106 is not. Two zeros return 0.
    EXPECT_EQ(NearlyEqualPercent(0, 0, 5), 0);
    EXPECT_EQ(NearlyEqualPercent(100, 104, 5), 1);
    EXPECT_EQ(NearlyEqualPercent(100, 106, 5), 0);

    struct Case {
        double value;
        int result;
        double after;
    };
    // Each row holds the input, the return value and the value afterwards. Inside 0.5 of the 0..10
    // bounds the value is kept and the call returns 1. Past the tolerance the value is pulled onto
    // the nearer bound and the call returns 0, for example 10.6 becomes 10.
    const Case cases[] = {{10.5, 1, 10.5}, {10.6, 0, 10}, {-0.5, 1, -0.5}, {-0.6, 0, 0}, {5, 1, 5}};
    for (const Case& c : cases) {
        double v = c.value;
        EXPECT_EQ(ClampWithTolerance(0, 10, 0.5, v), c.result) << c.value;
        EXPECT_DOUBLE_EQ(v, c.after);
    }

    // A zero with n gives n, and zero with zero gives 0. The last case uses large powers of two,
    // so only shifting of high bits decides the result.
    EXPECT_EQ(BinaryGcd(0, 0), 0u);
    EXPECT_EQ(BinaryGcd(12, 18), 6u);
    EXPECT_EQ(BinaryGcd(0, 7), 7u);
    EXPECT_EQ(BinaryGcd(48, 0), 48u);
    EXPECT_EQ(BinaryGcd(17, 5), 1u);
    EXPECT_EQ(BinaryGcd(1u << 31, 1u << 20), 1u << 20);
}

TEST(NumberHelpersTest, RandomValuesStayInRangeAndFollowTheSeed)
{
    // Reseeding with the same value must repeat the same draw.
    SRand(1);
    const double first = RandomUpTo(10);
    SRand(1);
    EXPECT_DOUBLE_EQ(RandomUpTo(10), first);
    EXPECT_DOUBLE_EQ(first, 41 * 10.0 / 32767);  // the classic generator's first draw
    for (int i = 0; i < 1000; ++i) {
        // All thousand draws must fall in the closed range from -2 to 3.
        const double v = RandomInRange(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
    }
}

TEST(NumberHelpersTest, ColourChannels)
{
    // Channels scale one by one and clamp to 0..255: at 300 %, 0x80 saturates to 0xFF and 0x01
    // becomes 0x03, and a negative percent gives black.
    EXPECT_EQ(ScaleColorPercent(0x00804020, 50), 0x00402010u);
    EXPECT_EQ(ScaleColorPercent(0x00FF8001, 300), 0x00FFFF03u);
    EXPECT_EQ(ScaleColorPercent(0x00FFFFFF, -10), 0u);
    // The top byte is dropped and each channel gains 0x80 up to 0xFF, so 0x10 becomes 0x90 and
    // 0xA0 saturates.
    EXPECT_EQ(LightenColorChannels(0xFF10A0FF), 0x0090FFFFu);
}
