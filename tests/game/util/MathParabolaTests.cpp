/*
 * Runs a table of arcs through both the space and the plane version of Parabola and compares each
 * with a point worked out by hand.
 */
#include <gtest/gtest.h>

#include "game/util/MathParabola.h"

namespace rc::test {
namespace {

void ExpectNear(glm::vec3 a, glm::vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(MathParabola, ArcRisesToItsHeightAtTheMiddleAndKeepsFallingPastTheEnd) {
    // The expected heights fit the chord plus 4 * height * (t - t * t). With height 2, t = 0.25
    // gives 8 * 0.1875 = 1.5 and t = 1.5 gives 8 * -0.75 = -6. Only the position along the chord
    // is clamped to its ends.
    struct Case {
        glm::vec3 start, end;
        float height, t;
        glm::vec3 expected;
        const char* what;
    } cases[] = {
        {{0, 0, 0}, {10, 0, 0}, 2, 0.5f, {5, 2, 0}, "apex"},
        {{0, 0, 0}, {10, 0, 0}, 2, 0.0f, {0, 0, 0}, "start"},
        {{0, 0, 0}, {10, 0, 0}, 2, 1.0f, {10, 0, 0}, "end"},
        {{0, 0, 0}, {10, 0, 0}, 2, 0.25f, {2.5f, 1.5f, 0}, "quarter"},
        {{0, 0, 0}, {10, 0, 0}, 2, 1.5f, {10, -6, 0}, "past the end: x clamped, arc not"},
        {{0, 0, 0}, {10, 0, 0}, 2, -0.5f, {0, -6, 0}, "before the start"},
        {{0, 1, 2}, {4, 3, -2}, 1, 0.5f, {2, 3, 0}, "sloped: the apex is above the chord's middle"},
        {{0, 1, 2}, {4, 3, -2}, -1, 0.5f, {2, 1, 0}, "a negative height dips"},
    };
    for (const Case& c : cases) {
        ExpectNear(MathParabola::Parabola(c.start, c.end, c.height, c.t), c.expected, c.what);
        // The plane version gets the same inputs without z and must agree on x and y.
        const glm::vec2 flat = MathParabola::Parabola(glm::vec2(c.start), glm::vec2(c.end), c.height, c.t);
        EXPECT_NEAR(flat.x, c.expected.x, 1e-5f) << c.what << " (plane)";
        EXPECT_NEAR(flat.y, c.expected.y, 1e-5f) << c.what << " (plane)";
    }
}

}  // namespace
}  // namespace rc::test
