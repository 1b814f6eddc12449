#include <cmath>

#include <gtest/gtest.h>

#include "game/util/OrvUtilities.h"
#include "platform/core/Random.h"

namespace rc::test {
namespace {

TEST(OrvUtilities, RandBetween2VectorsStaysInTheBoxAndReachesAcrossIt) {
    Random rng(7);
    const glm::vec3 lo(-1, 2, 10), hi(1, 3, 10);  // z is a single value
    glm::vec3 seenLo(1e9f), seenHi(-1e9f);
    for (int i = 0; i < 2000; ++i) {
        const glm::vec3 p = OrvUtilities::RandBetween2Vectors(rng, lo, hi);
        ASSERT_TRUE(glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi)))
            << p.x << " " << p.y << " " << p.z;
        seenLo = glm::min(seenLo, p);
        seenHi = glm::max(seenHi, p);
    }
    EXPECT_LT(seenLo.x, -0.95f);
    EXPECT_GT(seenHi.x, 0.95f);
    EXPECT_LT(seenLo.y, 2.05f);
    EXPECT_GT(seenHi.y, 2.95f);
    EXPECT_EQ(seenLo.z, 10.0f);

    // One draw per axis, x first: the same seed gives the same three numbers in that order.
    Random a(3), b(3);
    const glm::vec3 p = OrvUtilities::RandBetween2Vectors(a, glm::vec3(0), glm::vec3(1, 10, 100));
    EXPECT_FLOAT_EQ(p.x, b.Value());
    EXPECT_FLOAT_EQ(p.y, 10 * b.Value());
    EXPECT_FLOAT_EQ(p.z, 100 * b.Value());
}

TEST(OrvUtilities, RandomCircleLiesOnTheHorizontalCircleAllAround) {
    Random rng(11);
    const glm::vec3 c(2, 5, -3);
    int quadrants[4] = {};
    for (int i = 0; i < 400; ++i) {
        const glm::vec3 p = OrvUtilities::RandomCircle(rng, c, 1.5f);
        EXPECT_FLOAT_EQ(p.y, c.y);
        EXPECT_NEAR(glm::length(glm::vec2(p.x - c.x, p.z - c.z)), 1.5f, 1e-5f);
        ++quadrants[(p.x > c.x ? 1 : 0) + (p.z > c.z ? 2 : 0)];
    }
    for (int q : quadrants) EXPECT_GT(q, 60);

    // The draw is a fraction of a full turn from +z toward +x.
    Random a(5), b(5);
    const float turn = b.Value();
    const glm::vec3 p = OrvUtilities::RandomCircle(a, glm::vec3(0), 1.0f);
    EXPECT_NEAR(p.x, std::sin(turn * 2.0f * 3.14159265f), 1e-5f);
    EXPECT_NEAR(p.z, std::cos(turn * 2.0f * 3.14159265f), 1e-5f);
}

}  // namespace
}  // namespace rc::test
