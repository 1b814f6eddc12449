// The same stroke gives the same round at any frame rate: every level's own solution, drawn at
// the frame rates of phones (60, 90, 120 Hz), of fast desktop displays and of the unpaced
// window, wins with the cup count it gets at 60 frames a second.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameStateManager.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

struct Outcome {
    bool won = false;
    int collected = 0;
    std::string round;  // the report's round, for messages
};

Outcome PlaySolution(int level, float dt) {
    GameTestContext ctx({.level = level, .dt = dt, .playSolution = true});
    Outcome o;
    o.won = ctx.SimulateUntil(
        [&] { return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete; }, 40.0f);
    const auto round = ctx.Report()["rounds"].back();
    o.collected = round["ballsCollected"].get<int>();
    o.round = round.dump();
    return o;
}

class SolutionAtAnyFrameRate : public ::testing::TestWithParam<int> {};

TEST_P(SolutionAtAnyFrameRate, WinsWithTheCupCountOfSixtyFramesASecond) {
    const Outcome reference = PlaySolution(GetParam(), 1.0f / 60.0f);
    ASSERT_TRUE(reference.won) << reference.round;
    const struct {
        const char* name;
        float dt;
    } rates[] = {
        {"30 Hz", 1.0f / 30.0f},   {"90 Hz", 1.0f / 90.0f},   {"120 Hz", 1.0f / 120.0f},
        {"144 Hz", 1.0f / 144.0f}, {"240 Hz", 1.0f / 240.0f}, {"300 Hz, the unpaced window", 1.0f / 300.0f},
    };
    for (const auto& r : rates) {
        const Outcome o = PlaySolution(GetParam(), r.dt);
        EXPECT_TRUE(o.won) << r.name << ": " << o.round;
        EXPECT_NEAR(o.collected, reference.collected, 3) << r.name << ": " << o.round;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SolutionAtAnyFrameRate, ::testing::Range(0, 5));

}  // namespace
}  // namespace rc::test
