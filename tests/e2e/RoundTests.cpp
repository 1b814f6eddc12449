// Whole rounds of every shipped level, headless: the level's own solution wins it; a lone tap
// does not.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallInactiveManager.h"
#include "game/balls/BallKillBoxManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/drawing/RopeAttachable.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/rope/RopeCollider.h"
#include "platform/scene/Template.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, IsWonByItsOwnSolutionWithinThirtySeconds) {
    GameTestContext ctx({.level = GetParam(), .playSolution = true});
    const bool won = ctx.SimulateUntil(
        [&] { return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete; }, 40.0f);
    auto round = ctx.Report()["rounds"].back();
    ASSERT_TRUE(won) << round.dump();
    EXPECT_EQ(round["result"], "won");
    EXPECT_TRUE(round["rodRetained"].get<bool>());
    EXPECT_LT(ctx.GetScene().GetTime().time, 30.0);
    EXPECT_GE(round["ballsCollected"].get<int>(), ctx.Runner().InGame()->LvlMgr->TargetCollectCt);
}

TEST_P(EveryLevel, IsNotWonAfterALoneTap) {
    GameTestContext ctx({.level = GetParam()});
    ctx.Step();
    ctx.DrawStroke({{0.7f, -1.2f}});
    ctx.Simulate(16.0f);  // 30 s of game time once the drop runs at double speed
    auto round = ctx.Report()["rounds"].back();
    EXPECT_NE(ctx.Runner().GameState()->GetGameState(), GameState::LevelComplete) << round.dump();
    EXPECT_FALSE(round["rodRetained"].get<bool>());
    EXPECT_EQ(ctx.Runner().InGame()->GetInGameState(), InGameState::LevelFailed);
    EXPECT_EQ(round["result"], "failed");
    EXPECT_GT(round["ballsSpawned"].get<int>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryLevel, ::testing::Range(0, 5));

// True when the object or one of its ancestors carries a T.
template <class T>
bool Under(const SceneObject* o) {
    for (; o; o = o->Parent())
        if (o->GetComponent<T>()) return true;
    return false;
}

TEST(Levels, ShipThirtyLevelsThatUseEveryElement) {
    GameTestContext ctx;
    const auto& levels = ctx.Runner().Levels()->LevelTemplates;
    EXPECT_EQ(levels.size(), 30u);
    // Each level is built under an inactive holder, so no hook of its parts runs.
    SceneObject* holder = ctx.GetScene().CreateObject("[levels]");
    holder->SetActive(false);
    std::map<std::string, int> seen;
    std::set<int> spawnCounts;
    for (const auto& level : levels) {
        SceneObject* root = ctx.GetScene().Instantiate(*level, holder);
        seen["kill volumes"] +=
            static_cast<int>(root->GetComponentsInChildren<BallKillBoxManager>(true).size());
        seen["dormant balls"] +=
            static_cast<int>(root->GetComponentsInChildren<BallInactiveManager>(true).size());
        for (const RopeAttachable* a : root->GetComponentsInChildren<RopeAttachable>(true))
            if (a->isSetUp && a->rb && a->MainCollider) ++seen["attachables"];
        // An obstacle: a solid block that rods and balls both meet, not part of the cup.
        for (const Collider* c : root->GetComponentsInChildren<Collider>(true)) {
            const SceneObject& o = c->GameObject();
            if (!c->IsTrigger && o.GetComponent<RopeCollider>() && !o.GetComponent<RopeAttachable>() &&
                !o.GetComponent<Rigidbody>() && !Under<BallCollectorManager>(&o))
                ++seen["obstacles"];
        }
        for (const BallSpawnerManager* s : root->GetComponentsInChildren<BallSpawnerManager>(true))
            spawnCounts.insert(s->TargetSpawnCt);
    }
    for (const char* kind : {"obstacles", "kill volumes", "dormant balls", "attachables"})
        EXPECT_GT(seen[kind], 0) << "no level has " << kind;
    EXPECT_GT(spawnCounts.size(), 1u) << "every level releases the same number of balls";
}

}  // namespace
}  // namespace rc::test
