// Every shape a player can draw holds as a bare rod: pinned at both ends the way the rod
// builder pins a finished stroke, with the game's rod settings, for a minute of game time.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "RopeTestWorld.h"
#include "support/StrokeShapes.h"

namespace rc::test {
namespace {

// The drawing handler's rod settings: samples every 0.25 of finger travel, 8 particles per
// unit, radius 0.08.
constexpr float kSampleSpacing = 0.25f;
constexpr float kResolution = 8.0f;
constexpr float kThickness = 0.08f;

class BareRodShape : public ::testing::TestWithParam<std::tuple<StrokeShape, int>> {};

TEST_P(BareRodShape, StaysWhereItWasDrawnForAMinute) {
    const auto& [shape, substeps] = GetParam();
    RopeTestWorld t;
    auto bp = RopeTestWorld::MakeBlueprint<RodBlueprint>(SampleStroke(shape.path, kSampleSpacing),
                                                         kResolution, kThickness);
    const ActorId rod = t.Rope().CreateActor(ActorKind::Rod);
    t.Rope().SetBlueprint(rod, bp);
    t.Pin(rod, 0, true);
    t.Pin(rod, static_cast<int>(bp->Groups().size()) - 1, true);
    const auto idx = t.Rope().GetSolverIndices(rod);
    std::vector<glm::vec3> drawn;
    for (int i : idx) drawn.emplace_back(t.Rope().GetPositions()[i]);

    float worst = 0.0f, worstAt = 0.0f, time = 0.0f;
    bool finite = true;
    t.Simulate(60.0f, substeps, [&] {
        time += RopeTestWorld::kStep;
        for (size_t k = 0; k < idx.size(); ++k) {
            const float d = glm::length(glm::vec3(t.Rope().GetPositions()[idx[k]]) - drawn[k]);
            finite = finite && std::isfinite(d);
            if (d > worst) {
                worst = d;
                worstAt = time;
            }
        }
    });
    EXPECT_TRUE(finite);
    EXPECT_LT(worst, 0.05f) << "largest drift at " << worstAt << " s";
}

std::string Name(const ::testing::TestParamInfo<BareRodShape::ParamType>& info) {
    return std::get<0>(info.param).name + "_" + std::to_string(std::get<1>(info.param)) + "SubSteps";
}

INSTANTIATE_TEST_SUITE_P(Drawn, BareRodShape,
                         ::testing::Combine(::testing::ValuesIn(AllStrokeShapes()), ::testing::Values(1, 8)),
                         Name);

}  // namespace
}  // namespace rc::test
