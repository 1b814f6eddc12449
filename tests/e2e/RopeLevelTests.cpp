// Whole rounds of the rope levels, headless: every ready line drawn in order and then Go wins
// them over several seeds; Go alone, or a lone tap and Go, does not. The HUD's Go button and the
// report's ropes follow the round.
#include <gtest/gtest.h>

#include "game/drawing/DrawRope.h"
#include "game/drawing/RopeInfo.h"
#include "game/drawing/RopeSettings.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/LevelHinter.h"
#include "platform/rope/RopeActor.h"
#include "platform/scene/Template.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// Drives a headless game through GameTestContext and judges a round from two sides: live objects
// reached through the runner, and the JSON report. The small helpers look their object up on each
// call, so an assertion made after a retry reads the current round. Strokes come first, then Go
// starts the drop, then simulated time lets balls fall or ropes tear before the result is read.
// Level numbers are zero-based indices into LevelTemplates.
constexpr int kFirstRopeLevel = 5;
constexpr int kRopeLevels = 5;

bool Won(GameTestContext& ctx) {
    return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete;
}

// Null on a level without a rope handler, as the rod level below shows, so tests assert it before
// going through it.
DrawRope* Ropes(GameTestContext& ctx) {
    return ctx.Runner().InGame()->RGOM->CurDrawRope.Get();
}

SceneObject* GoButton(GameTestContext& ctx) {
    return ctx.Runner().InGame()->GoButtonGO.Get();
}

// The parameter is the level index passed to GameTestContext.
class RopeLevel : public ::testing::TestWithParam<int> {};

TEST_P(RopeLevel, IsWonByItsLinesAndGoWhateverTheSeed) {
    for (unsigned long long seed : {1ull, 2ull, 3ull}) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // A new context for each seed, so no round inherits balls or ropes from the one before.
        GameTestContext ctx({.level = GetParam(), .seed = seed, .playSolution = true});
        const bool won = ctx.SimulateUntil([&] { return Won(ctx); }, 30.0f);
        // Read before the assertion, so a lost round prints its report entry.
        auto round = ctx.Report()["rounds"].back();
        ASSERT_TRUE(won) << round.dump();
        EXPECT_GE(round["ballsCollected"].get<int>(), ctx.Runner().InGame()->LvlMgr->TargetCollectCt);
        // Without this, an empty list would let the loop below pass with nothing checked.
        ASSERT_FALSE(round["rods"].empty());
        for (const auto& rope : round["rods"]) {
            EXPECT_EQ(rope["kind"], "rope");
            EXPECT_GE(rope["drawn"].size(), 3u);
            EXPECT_FALSE(rope["points"].empty());
        }
    }
}

TEST_P(RopeLevel, IsNotWonByGoAloneNorByALoneTapAndGo) {
    for (bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "a lone tap, then Go" : "Go alone");
        GameTestContext ctx({.level = GetParam()});
        ctx.Step();
        ASSERT_TRUE(Ropes(ctx)) << "a rope level draws ropes";
        if (tap) ctx.DrawStroke({{0.7f, -1.2f}});
        ctx.Simulate(0.2f);
        // Checked before Go: a one-point stroke must leave no rope behind, so the drop that
        // follows meets none.
        EXPECT_TRUE(Ropes(ctx)->SpawnedRopesInfo.empty());
        ASSERT_TRUE(ctx.Press("OnGoButtonPressed"));
        ctx.Simulate(16.0f);
        auto round = ctx.Report()["rounds"].back();
        EXPECT_EQ(round["result"], "failed") << round.dump();
        // Shows that Go did start the drop, so the failure comes from balls that missed and not
        // from a round that never ran.
        EXPECT_GT(round["ballsSpawned"].get<int>(), 0);
        EXPECT_TRUE(round["rods"].empty());
    }
}

// The end of Range is exclusive: 5 and 5 + 5 give levels 5 to 9.
INSTANTIATE_TEST_SUITE_P(Shipped, RopeLevel,
                         ::testing::Range(kFirstRopeLevel, kFirstRopeLevel + kRopeLevels));

TEST(RopeLevels, FollowTheFiveRodLevelsAndDrawWithARopeHandler) {
    GameTestContext ctx;
    const auto& levels = ctx.Runner().Levels()->LevelTemplates;
    // With fewer than ten levels the loop below would end before it had seen the whole rope range.
    ASSERT_GE(levels.size(), static_cast<size_t>(kFirstRopeLevel + kRopeLevels));
    // Built under an inactive holder, so no hook of their parts runs.
    SceneObject* holder = ctx.GetScene().CreateObject("[levels]");
    holder->SetActive(false);
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelManager* lm = ctx.GetScene().Instantiate(*levels[i], holder)->GetComponent<LevelManager>();
        ASSERT_TRUE(lm);
        const int index = static_cast<int>(i);
        // Checks both directions: levels 4 and 10 must have no handler template, levels 5 and 9
        // must have one.
        EXPECT_EQ(lm->DrawHandlerTemplate != nullptr,
                  index >= kFirstRopeLevel && index < kFirstRopeLevel + kRopeLevels)
            << "level " << i;
    }
}

TEST(RopeLevels, GoIsShownWhileDrawingRopesOnlyAndRetryBringsBackAnEmptyRound) {
    GameTestContext rods({.level = 0});
    rods.Step();
    // The button exists on rod levels too; what differs is whether it is active.
    ASSERT_TRUE(GoButton(rods));
    EXPECT_FALSE(GoButton(rods)->ActiveInHierarchy()) << "rod levels have no Go";
    EXPECT_FALSE(Ropes(rods));

    GameTestContext ctx({.level = kFirstRopeLevel});
    ctx.Step();
    EXPECT_TRUE(GoButton(ctx)->ActiveInHierarchy());
    // This pointer is kept across both retries below, so the test relies on the panel being reused
    // and not rebuilt with the round.
    SceneObject* hint = ctx.Runner().InGame()->InGameDrawingPanelUI.Get();
    EXPECT_TRUE(hint->ActiveInHierarchy());
    ctx.DrawStroke({{-2.6f, 2.3f}, {-2.0f, 1.6f}, {-1.4f, 0.9f}, {-0.8f, 0.2f}});
    EXPECT_FALSE(hint->ActiveInHierarchy()) << "the drawing hint makes way for the ropes";
    ctx.Simulate(0.1f);
    ctx.DrawStroke({{1.3f, -3.0f}, {0.7f, -2.3f}, {0.1f, -1.6f}});
    ctx.Simulate(0.1f);
    ASSERT_EQ(Ropes(ctx)->SpawnedRopesInfo.size(), 2u) << "several ropes in one round";
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing) << "no drop before Go";
    EXPECT_TRUE(GoButton(ctx)->ActiveInHierarchy());

    ASSERT_TRUE(ctx.Press("OnGoButtonPressed"));
    // No time is simulated after the press, so the change of state must happen within the press
    // itself.
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDropping);
    EXPECT_FALSE(GoButton(ctx)->ActiveInHierarchy()) << "hidden once pressed";
    for (const auto& r : Ropes(ctx)->SpawnedRopesInfo) EXPECT_TRUE(r->rope->Enabled());
    // A full three-point stroke, not a tap, so an unchanged count means that drawing is closed.
    ctx.DrawStroke({{-2.6f, 2.3f}, {-1.6f, 2.3f}, {-0.6f, 2.3f}});
    ctx.Simulate(0.1f);
    EXPECT_EQ(Ropes(ctx)->SpawnedRopesInfo.size(), 2u) << "no new ropes after Go";

    ASSERT_TRUE(ctx.Press("OnRetryButtonPressed"));
    ctx.Simulate(0.2f);
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::InGameDrawing);
    ASSERT_TRUE(Ropes(ctx));
    EXPECT_TRUE(Ropes(ctx)->SpawnedRopesInfo.empty());
    // Passing true includes inactive children, so a rope that was dropped from the list but merely
    // switched off would still be caught.
    EXPECT_TRUE(ctx.Runner().InGame()->GetCurDrawHandler()->GetComponentsInChildren<RopeActor>(true).empty());
    EXPECT_TRUE(GoButton(ctx)->ActiveInHierarchy());
    EXPECT_TRUE(hint->ActiveInHierarchy());

    // A retry while still drawing brings the hint back too.
    ctx.DrawStroke({{-2.6f, 2.3f}, {-2.0f, 1.6f}, {-1.4f, 0.9f}});
    EXPECT_FALSE(hint->ActiveInHierarchy());
    ASSERT_TRUE(ctx.Press("OnRetryButtonPressed"));
    ctx.Simulate(0.2f);
    EXPECT_TRUE(hint->ActiveInHierarchy());
}

TEST(RopeLevels, ATornRopeIsReportedAsItsPieces) {
    GameTestContext ctx({.level = kFirstRopeLevel});
    ctx.Step();
    ctx.DrawStroke({{-2.6f, 2.3f}, {-1.6f, 1.0f}, {-0.6f, -0.3f}, {0.4f, -1.6f}, {1.3f, -3.0f}});
    ctx.Simulate(0.1f);
    ASSERT_EQ(Ropes(ctx)->SpawnedRopesInfo.size(), 1u);
    RopeInfo* info = Ropes(ctx)->SpawnedRopesInfo[0].Get();
    // Lowered while the round is still in drawing, ahead of MakeTearable and Go, so the rope goes
    // into the drop already weak.
    info->rs->RopeTearingResistance = 0.2f;  // its own weight is too much
    info->MakeTearable();
    ASSERT_TRUE(ctx.Press("OnGoButtonPressed"));
    ctx.Simulate(1.0f);
    const int torn = info->rope->GetTornCount();
    // An untorn rope would also satisfy the count below, as 0 tears make 1 piece.
    ASSERT_GT(torn, 0);
    const auto rods = ctx.Report()["rounds"].back()["rods"];
    // Each tear adds one piece: 2 tears give 3 report entries.
    ASSERT_EQ(rods.size(), static_cast<size_t>(torn) + 1);
    size_t particles = 0;
    for (const auto& piece : rods) {
        EXPECT_EQ(piece["kind"], "rope");
        EXPECT_EQ(piece["drawn"], rods[0]["drawn"]) << "every piece carries the rope's stroke";
        particles += piece["points"].size();
    }
    // The pieces together must hold exactly the actor's particles: a smaller sum means some were
    // left out of the report, a larger one that some were listed twice.
    EXPECT_EQ(particles, info->rope->GetSolverIndices().size());
}

}  // namespace
}  // namespace rc::test
