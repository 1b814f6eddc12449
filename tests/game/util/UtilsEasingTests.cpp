/*
 * Compares the easing functions with exact values inside the unit range, at its ends and beyond
 * it. A table drives the first test, so a new curve needs just a row there; the second lists its
 * own cases.
 */
#include <gtest/gtest.h>

#include "game/util/UtilsEasing.h"

namespace rc::test {
namespace {

// The values of a family check each other: an out curve is its in curve turned about the centre.
// InCubic gives 0.75^3 = 0.421875 at three quarters, so OutCubic gives 1 - 0.421875 = 0.578125 at
// a quarter.
struct Curve {
    const char* name;
    float (*fn)(float);
    float quarter, half, threeQuarters;  // at t = 0.25, 0.5, 0.75
};

// Values worked out by hand from each curve's formula; the in-out ones check both halves.
constexpr Curve kCurves[] = {
    {"InQuad", UtilsEasing::EaseInQuad, 0.0625f, 0.25f, 0.5625f},
    {"OutQuad", UtilsEasing::EaseOutQuad, 0.4375f, 0.75f, 0.9375f},
    {"InOutQuad", UtilsEasing::EaseInOutQuad, 0.125f, 0.5f, 0.875f},
    {"InCubic", UtilsEasing::EaseInCubic, 0.015625f, 0.125f, 0.421875f},
    {"OutCubic", UtilsEasing::EaseOutCubic, 0.578125f, 0.875f, 0.984375f},
    {"InOutCubic", UtilsEasing::EaseInOutCubic, 0.0625f, 0.5f, 0.9375f},
    {"InQuart", UtilsEasing::EaseInQuart, 0.00390625f, 0.0625f, 0.31640625f},
    {"OutQuart", UtilsEasing::EaseOutQuart, 0.68359375f, 0.9375f, 0.99609375f},
    {"InOutQuart", UtilsEasing::EaseInOutQuart, 0.03125f, 0.5f, 0.96875f},
    {"InQuint", UtilsEasing::EaseInQuint, 0.0009765625f, 0.03125f, 0.2373046875f},
    {"OutQuint", UtilsEasing::EaseOutQuint, 0.7626953125f, 0.96875f, 0.9990234375f},
    {"InOutQuint", UtilsEasing::EaseInOutQuint, 0.015625f, 0.5f, 0.984375f},
};

TEST(UtilsEasing, EveryCurveRunsFromZeroToOneThroughItsMidpoints) {
    for (const Curve& c : kCurves) {
        EXPECT_FLOAT_EQ(c.fn(0.0f), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(c.fn(0.25f), c.quarter) << c.name;
        EXPECT_FLOAT_EQ(c.fn(0.5f), c.half) << c.name;
        EXPECT_FLOAT_EQ(c.fn(0.75f), c.threeQuarters) << c.name;
        EXPECT_FLOAT_EQ(c.fn(1.0f), 1.0f) << c.name;
    }
}

TEST(UtilsEasing, ProgressOutsideTheUnitRangeIsNotClamped) {
    // Each value continues the curve's formula past its end. EaseOutQuad at 2 is 1 - (1 - 2)^2 =
    // 0, and EaseInOutCubic at -0.5 stays on its first half, 4 * (-0.5)^3 = -0.5.
    struct Case {
        float (*fn)(float);
        float t, expected;
    } cases[] = {
        {UtilsEasing::EaseOutQuad, 2.0f, 0.0f},  {UtilsEasing::EaseInQuad, -1.0f, 1.0f},
        {UtilsEasing::EaseInCubic, 2.0f, 8.0f},  {UtilsEasing::EaseInOutQuad, 1.5f, 0.5f},
        {UtilsEasing::EaseOutQuart, 2.0f, 0.0f}, {UtilsEasing::EaseInOutCubic, -0.5f, -0.5f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.fn(c.t), c.expected) << "t " << c.t;
}

}  // namespace
}  // namespace rc::test
