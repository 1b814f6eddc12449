// Balls dropped from high above a flat rod reach it at about 12 units/s. At any frame rate they
// land on it and roll off its ends; none passes through it.
#include <gtest/gtest.h>

#include <map>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/RefGOManager.h"
#include "support/GameTestContext.h"
#include "support/StrokeShapes.h"

namespace rc::test {
namespace {

class FastBallOnRod : public ::testing::TestWithParam<float> {};

TEST_P(FastBallOnRod, NoBallPassesThroughTheRod) {
    const float dt = GetParam();
    GameTestContext ctx({.level = 0, .dt = dt});
    ctx.Step();
    // Level 1's spawner sits at (-1.7, 3.9): the balls fall about seven units onto the rod.
    constexpr float kRodY = -3.2f, kLeft = -3.2f, kRight = -0.2f;
    ctx.DrawStroke(strokes::Polyline({{kLeft, kRodY}, {kRight, kRodY}}), dt);
    AllBallsManager* reg = ctx.Runner().GameState()->RGOM->AllBallsMgr.Get();
    ASSERT_NE(reg, nullptr);
    std::map<const BallManager*, glm::vec3> last;
    int crossings = 0, landed = 0;
    float fastest = 0.0f;
    ctx.SimulateUntil(
        [&] {
            for (const auto& ref : reg->AllBallMgrs) {
                const BallManager* b = ref.Get();
                if (!b) continue;
                const glm::vec3 x = b->GetTransform().Position();
                fastest = std::max(fastest, glm::length(b->GetBallVelocity()));
                auto it = last.find(b);
                if (it != last.end()) {
                    const glm::vec3 was = it->second;
                    // Above the rod, then below it, well inside its ends: through it.
                    const bool inside =
                        std::min(was.x, x.x) > kLeft + 0.3f && std::max(was.x, x.x) < kRight - 0.3f;
                    if (inside && was.y > kRodY && x.y < kRodY) ++crossings;
                    if (std::abs(x.y - (kRodY + 0.18f)) < 0.03f && x.x > kLeft && x.x < kRight) ++landed;
                }
                last[b] = x;
            }
            return false;
        },
        5.0f);
    EXPECT_GT(fastest, 10.0f) << "the balls should hit the rod fast";
    EXPECT_GT(landed, 0) << "the balls should come to lie on the rod";
    EXPECT_EQ(crossings, 0);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, FastBallOnRod,
                         ::testing::Values(1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 144.0f, 1.0f / 240.0f));

}  // namespace
}  // namespace rc::test
