// Every shape a player can draw holds in a real round of level 1: drawn as a stroke, finished
// and pinned by the game, then loaded by the round's balls for a minute of game time.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "game/flow/InGameManager.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeFixedUpdater.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/SceneObject.h"
#include "support/GameTestContext.h"
#include "support/StrokeShapes.h"

namespace rc::test {
namespace {

// The parameter is a stroke shape with a sub-step count, so each shape plays its own round once
// per count.
class RodShapeInRound : public ::testing::TestWithParam<std::tuple<StrokeShape, int>> {};

TEST_P(RodShapeInRound, HoldsUnderTheBallsForAMinute) {
    const auto& [shape, substeps] = GetParam();
    GameTestContext ctx({.level = 0});
    ctx.Step();
    ctx.DrawStroke(shape.path, 1.0f / 180.0f);
    InGameManager* ig = ctx.Runner().InGame();
    ASSERT_TRUE(ctx.SimulateUntil([&] { return ig->GetInGameState() == InGameState::InGameDropping; }, 1.0f));
    SceneObject* handler = ig->GetCurDrawHandler();
    ASSERT_NE(handler, nullptr);
    auto rods = handler->GetComponentsInChildren<RodActor>(true);
    ASSERT_EQ(rods.size(), 1u);
    RodActor* rod = rods.front();
    ASSERT_NE(rod->GetSolver(), nullptr);
    // The round raises the sub-steps to 8 at the finish; run the other count from here on.
    handler->GetComponentInChildren<RopeFixedUpdater>()->SetSubsteps(substeps);

    // Copies the rod's particles out of the solver, so a list taken earlier stays as it was while
    // the simulation goes on.
    auto positions = [&] {
        std::vector<glm::vec3> out;
        for (int i : rod->GetSolverIndices()) out.emplace_back(rod->GetSolver()->GetPositions()[i]);
        return out;
    };
    // Drift is measured from here, the rod as it stands when the drop has begun, not from the
    // stroke as drawn.
    const std::vector<glm::vec3> activated = positions();
    ASSERT_GT(activated.size(), 10u);
    const double end = ctx.GetScene().GetTime().time + 60.0;
    float worst = 0.0f;
    double worstAt = 0.0;
    bool finite = true;
    // The condition also does the measuring: each time it is asked, it compares the rod with the
    // snapshot, and it ends the run after 60 seconds of game time.
    ctx.SimulateUntil(
        [&] {
            const std::vector<glm::vec3> now = positions();
            for (size_t k = 0; k < now.size() && k < activated.size(); ++k) {
                const float d = glm::length(now[k] - activated[k]);
                // Kept apart from the maximum because a NaN distance fails the comparison below
                // and would leave worst untouched.
                finite = finite && std::isfinite(d);
                if (d > worst) {
                    worst = d;
                    worstAt = ctx.GetScene().GetTime().time;
                }
            }
            return ctx.GetScene().GetTime().time >= end;
        },
        70.0f);
    EXPECT_GE(ctx.GetScene().GetTime().time, end);
    // The loop stops at the shorter list, so lost or added particles show up here.
    EXPECT_EQ(positions().size(), activated.size());
    EXPECT_TRUE(finite);
    EXPECT_LT(worst, 0.15f) << "largest drift at game time " << worstAt;
    // Without balls the rod would have held under no load.
    EXPECT_GT(ctx.Report()["rounds"].back()["ballsSpawned"].get<int>(), 0);
}

// Joins shape and count, as in a name ending in "_8SubSteps". GoogleTest needs these names unique
// and made of letters, digits and underscores, so the shape names must be too.
std::string Name(const ::testing::TestParamInfo<RodShapeInRound::ParamType>& info) {
    return std::get<0>(info.param).name + "_" + std::to_string(std::get<1>(info.param)) + "SubSteps";
}

INSTANTIATE_TEST_SUITE_P(Level1, RodShapeInRound,
                         ::testing::Combine(::testing::ValuesIn(AllStrokeShapes()), ::testing::Values(1, 8)),
                         Name);

}  // namespace
}  // namespace rc::test
