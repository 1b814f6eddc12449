/*
 * Plays level 1 to its win and watches the confetti bursts that follow. WonRound carries the
 * shared state: its constructor runs the game up to the winning frame and records effect positions
 * and haptic and sound counts, so the tests then advance the clock and judge the differences. One
 * test builds effects by hand on a bare engine instead, and another retries mid-celebration to see
 * the pending bursts dropped.
 */
#include <gtest/gtest.h>

#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelCompleteEfxManager.h"
#include "platform/app/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/feedback/HapticType.h"
#include "platform/render/ParticleSystem.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// A clip with no entry in the play counts reads as 0 pops.
int ConfettiPops(GameTestContext& ctx) {
    const auto& counts = ctx.GetEngine().Audio().PlayCounts();
    const auto it = counts.find("confetti_pop");
    return it == counts.end() ? 0 : it->second;
}

// Level 1 played with its solution, stopped in the frame the round is won.
struct WonRound {
    GameTestContext ctx{{.playSolution = true}};
    // Initialised from ctx, so ctx has to stay declared above it.
    InGameManager* game = ctx.Runner().InGame();
    LevelCompleteEfxManager* celebration = nullptr;
    std::vector<glm::vec3> placed;  // where each effect stands before it pops

    WonRound() {
        ctx.Step();  // the first frame builds the round
        celebration = game->LevelCompleteEfxMgr.Get();
        if (!celebration) return;
        // Taken before the win, because popping shifts each effect by up to 1 in x and y.
        for (const auto& efx : celebration->EfxGOs) placed.push_back(efx->GetTransform().Position());
        won = ctx.SimulateUntil([&] { return game->GetInGameState() == InGameState::LevelComplete; }, 30.0f);
        // Baselines at the win: pulses and pops from the play itself are subtracted later.
        pulsesBefore = ctx.Haptics().Count(HapticType::HeavyImpact);
        popsBefore = ConfettiPops(ctx);
    }
    int HeavyPulses() const { return ctx.Haptics().Count(HapticType::HeavyImpact) - pulsesBefore; }
    int Pops() { return ConfettiPops(ctx) - popsBefore; }
    int Active() const {
        int n = 0;
        for (const auto& efx : celebration->EfxGOs) n += efx && efx->ActiveInHierarchy();
        return n;
    }

    bool won = false;
    int pulsesBefore = 0, popsBefore = 0;
};

TEST(Celebration, InitHidesTheEffectsAndAnEmptyListPlaysNothing) {
    Engine engine(EngineOptions{});
    Scene& scene = engine.GetScene();
    auto* celebration = scene.CreateObject("Celebration")->AddComponent<LevelCompleteEfxManager>();
    for (const char* name : {"A", "B"})
        celebration->EfxGOs.emplace_back(scene.CreateObject(name, &celebration->GameObject()));
    celebration->Init(nullptr);
    for (const auto& efx : celebration->EfxGOs) EXPECT_FALSE(efx->ActiveInHierarchy());

    auto* empty = scene.CreateObject("Empty")->AddComponent<LevelCompleteEfxManager>();
    empty->Init(nullptr);
    empty->PlayAllEfxs();
    // 90 frames are 1.5 s, longer than the second in which bursts pop.
    for (int i = 0; i < 90; ++i) engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(engine.GetHaptics().DeliveredCounts().size(), 0u);
}

TEST(Celebration, EveryBurstPopsNearItsPlaceWithinASecondOfTheWin) {
    WonRound r;
    ASSERT_NE(r.celebration, nullptr) << "level 1 has a celebration";
    ASSERT_EQ(r.placed.size(), 3u);
    ASSERT_TRUE(r.won);
    EXPECT_EQ(r.Active(), 0) << "hidden until the win";

    // The bursts pop within 1 s of the win; two spare frames cover the edge, and 1.03 s stays
    // short of the panel.
    r.ctx.Simulate(1.0f + 2.0f / 60.0f);  // the game runs at speed 1 now
    ASSERT_EQ(r.Active(), 3);
    for (size_t i = 0; i < r.placed.size(); ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = r.celebration->EfxGOs[i]->GetTransform().Position();
        EXPECT_LE(std::abs(p.x - r.placed[i].x), 1.0f);
        EXPECT_LE(std::abs(p.y - r.placed[i].y), 1.0f);
        EXPECT_FLOAT_EQ(p.z, r.placed[i].z);
        EXPECT_NE(p, r.placed[i]) << "jittered";
        for (ParticleSystem* ps : r.celebration->EfxGOs[i]->GetComponentsInChildren<ParticleSystem>())
            EXPECT_GT(ps->ParticleCount(), 0u) << "confetti flying";
    }
    EXPECT_EQ(r.HeavyPulses(), 3) << "one heavy pulse per burst";
    EXPECT_GE(r.Pops(), 1);
    EXPECT_LE(r.Pops(), 3) << "at most one pop sound per burst";
    EXPECT_EQ(r.ctx.Runner().GameState()->GetGameState(), GameState::InGame) << "the panel comes at 1.5 s";
}

TEST(Celebration, RetryDuringItDestroysTheBurstsBeforeTheyPop) {
    WonRound r;
    ASSERT_TRUE(r.won);
    ASSERT_TRUE(r.ctx.Press("OnRetryButtonPressed"));
    // 1.6 s outlasts both the 1 s burst window and the 1.5 s wait, so a leftover burst would show
    // in the counts.
    r.ctx.Simulate(1.6f);
    EXPECT_EQ(r.HeavyPulses(), 0);
    EXPECT_EQ(r.Pops(), 0);
    // The retry built a new round with its own manager; r.celebration still holds the old address
    // and is just compared here, so Active() must not be called.
    LevelCompleteEfxManager* fresh = r.game->LevelCompleteEfxMgr.Get();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, r.celebration);
    for (const auto& efx : fresh->EfxGOs)
        EXPECT_FALSE(efx->ActiveInHierarchy()) << "the new round's stay hidden";
    EXPECT_EQ(r.ctx.Runner().GameState()->GetGameState(), GameState::LevelComplete)
        << "the pending wait still ends in the level-complete state";
}

}  // namespace
}  // namespace rc::test
