/*
 * Checks how long debug lines stay visible, depending on whether they were drawn in a frame or
 * inside a physics step. The Clock helper drives the time fields that DebugLines reads and counts
 * what reaches a null renderer. A line's lifetime is decided by the step flag when it is added and
 * by the step count afterwards, so the tests work by ordering Step and Render calls.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/render/DebugLines.h"
#include "platform/render/NullRenderer.h"

namespace rc::test {
namespace {

const glm::vec4 kRed{1, 0, 0, 1};

/// Stands in for the scene's clock: physics steps run (their count goes up after each one) and
/// frames are drawn.
struct Clock {
    Time time;
    DebugLines lines{time};
    NullRenderer renderer;

    Clock() { lines.SetEnabled(true); }
    // The flag is up only while the callback draws, and the count rises after it, so lines drawn
    // in a step are added under the old count.
    template <class Fn>
    void Step(Fn&& drawDuringStep) {
        time.inFixedStep = true;
        drawDuringStep();
        time.inFixedStep = false;
        ++time.physicsStepCount;
    }
    void Step() {
        Step([] {});
    }
    /// Lines the renderer was given for one frame.
    uint32_t Render() {
        // The renderer keeps a running total, so one frame's share is the difference.
        const uint32_t before = renderer.Stats().submissions;
        lines.Draw(renderer);
        return renderer.Stats().submissions - before;
    }
};

TEST(DebugLines, FrameLinesShowOnceAndStepLinesUntilTheNextStep) {
    Clock c;
    c.lines.Line({0, 0, 0}, {1, 0, 0}, kRed);
    EXPECT_EQ(c.Render(), 1u);
    EXPECT_EQ(c.Render(), 0u) << "a frame's line shows in that frame only";

    c.Step([&] { c.lines.Line({0, 0, 0}, {0, 1, 0}, kRed); });
    EXPECT_EQ(c.Render(), 1u);
    EXPECT_EQ(c.Render(), 1u) << "no step ran: the step's line stays (fast frames do not flicker)";

    c.Step([&] { c.lines.Line({0, 0, 0}, {0, 2, 0}, kRed); });
    c.Step([&] { c.lines.Line({0, 0, 0}, {0, 3, 0}, kRed); });
    const auto shown = c.lines.Visible();
    ASSERT_EQ(shown.size(), 1u) << "two steps in one frame: only the last one's lines";
    EXPECT_EQ(shown[0].b, glm::vec3(0, 3, 0));

    c.Step();
    EXPECT_EQ(c.Render(), 0u) << "a step that drew nothing clears the last step's lines";
}

TEST(DebugLines, ShapesAndTheOffSwitch) {
    Clock c;
    c.lines.WireBox({1, 2, 3}, {2, 4, 6}, kRed);
    auto segs = c.lines.Visible();
    ASSERT_EQ(segs.size(), 12u);
    for (const auto& s : segs) {
        // The second argument is the full size: the box spans 0 to 2, 0 to 4 and 0 to 6, and an
        // edge is as long as the size along the one axis it follows.
        EXPECT_NEAR(glm::length(s.b - s.a), s.a.x != s.b.x ? 2 : s.a.y != s.b.y ? 4 : 6, 1e-5f) << "an edge";
        EXPECT_EQ(glm::abs(s.a - glm::vec3(1, 2, 3)), glm::vec3(1, 2, 3)) << "from a corner";
    }
    // Drawing the frame uses up its lines, so the next shape is counted from zero.
    c.Render();
    c.lines.SolidBox({0, 0, 0}, glm::vec3(2), kRed);
    // 12 edges plus 2 diagonals on each of 6 faces make 24.
    EXPECT_EQ(c.lines.Visible().size(), 24u) << "edges and two diagonals per face";
    c.Render();
    c.lines.Sphere({0, 5, 0}, 2.0f, kRed);
    segs = c.lines.Visible();
    ASSERT_FALSE(segs.empty());
    for (const auto& s : segs) EXPECT_NEAR(glm::length(s.a - glm::vec3(0, 5, 0)), 2.0f, 1e-5f);
    c.Render();

    c.lines.SetEnabled(false);
    c.lines.WireBox({0, 0, 0}, glm::vec3(1), kRed);
    // Tries a step line as well as the frame line above, since the switch has to drop both kinds
    // when they are added.
    c.Step([&] { c.lines.Line({0, 0, 0}, {1, 1, 1}, kRed); });
    EXPECT_TRUE(c.lines.Visible().empty());
    c.lines.SetEnabled(true);
    EXPECT_TRUE(c.lines.Visible().empty()) << "nothing drawn while off shows later";
}

}  // namespace
}  // namespace rc::test
