#include <limits>

#include <gtest/gtest.h>

#include "game/util/UtilsMath.h"

namespace rc::test {
namespace {

TEST(UtilsMath, RangeMapIntTruncatesTowardZeroAndFollowsReversedRanges) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        int fromStart, fromEnd, toStart, toEnd, value, expected;
    } cases[] = {
        {0, 10, 0, 100, 5, 50},    {0, 3, 0, 10, 1, 3},   // 3.33 truncated
        {0, 3, 0, -10, 1, -3},                            // -3.33 truncated toward zero, not down to -4
        {0, 10, 100, 0, 3, 70},                           // reversed target
        {10, 0, 0, 100, 3, 70},                           // reversed source
        {0, 10, 0, 100, 15, 150},                         // beyond the source range: no clamping
        {0, 10, 0, 100, -5, -50},  {5, 5, 7, 9, 123, 7},  // an empty source range maps to the start
        {kMin, kMax, 0, 10, 0, 5},                        // spans of the whole int type do not overflow
        {0, 1, 0, kMax, 4, kMax},                         // a result beyond the int range is clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(UtilsMath::RangeMapInt(c.fromStart, c.fromEnd, c.toStart, c.toEnd, c.value), c.expected)
            << c.fromStart << ".." << c.fromEnd << " -> " << c.toStart << ".." << c.toEnd << " at "
            << c.value;
}

TEST(UtilsMath, RangeMapFloatMapsLinearlyWithoutClamping) {
    struct Case {
        float from, fromMin, fromMax, toMin, toMax, expected;
    } cases[] = {
        {15, 10, 20, 0, 1, 0.5f}, {30, 10, 20, 0, 1, 2.0f}, {5, 10, 20, 0, 1, -0.5f},
        {12, 10, 20, 1, 0, 0.8f}, {12, 20, 10, 0, 1, 0.8f}, {-1, -2, 2, 10, 20, 12.5f},
        {3, 4, 4, 6, 8, 6.0f},  // empty source range
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UtilsMath::RangeMapFloat(c.from, c.fromMin, c.fromMax, c.toMin, c.toMax), c.expected)
            << c.from << " in " << c.fromMin << ".." << c.fromMax << " -> " << c.toMin << ".." << c.toMax;
}

}  // namespace
}  // namespace rc::test
