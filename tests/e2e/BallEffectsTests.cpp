// A whole round with the main scene's palette and effects hub: every ball's spawn plays an effect
// in that ball's colour, the cup's effects follow the balls it takes in, and every effect is back
// in the pool once its time is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/effects/Orv_ParticleSystem.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/render/ParticleSystem.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

// Colours as comparable keys.
std::tuple<float, float, float, float> Key(const glm::vec4& c) {
    return {c.r, c.g, c.b, c.a};
}

TEST(BallEffects, EachBallsEffectsComeInItsColourAndGoBackToThePool) {
    GameTestContext ctx({.level = 0, .playSolution = true});
    Scene& scene = ctx.GetScene();
    // A pooled instance may go back and come out again between two frames: a new play shows as
    // its first system starting a fresh cycle.
    std::map<const SceneObject*, float> lastCycle;  // effect instance -> its first system's cycle time
    std::map<std::string, int> played;              // effect name -> plays seen
    std::multiset<std::tuple<float, float, float, float>> spawnColours, ballColours;
    std::vector<Ref<BallManager>> known;  // handles, so a ball made where a gone one lived counts anew
    auto watch = [&] {
        for (SceneObject* r : scene.Roots()) {
            const Orv_ParticleSystem* fx = r->GetComponent<Orv_ParticleSystem>();
            if (!fx) continue;
            const ParticleSystem* first = r->GetComponentInChildren<ParticleSystem>(true);
            const float cycle = first->CycleTime();
            const auto seen = lastCycle.find(r);
            if (r->ActiveInHierarchy() && first->IsPlaying() &&
                (seen == lastCycle.end() || cycle < seen->second)) {
                ++played[r->Name()];
                if (r->Name() == "BallSpawnFX")
                    spawnColours.insert(Key(fx->ColorsToChange[0]->GetStartColor()));
            }
            lastCycle[r] = r->ActiveInHierarchy() ? cycle : -1.0f;
        }
        for (const Ref<BallManager>& b : ctx.Runner().InGame()->RGOM->AllBallsMgr->AllBallMgrs)
            if (b && std::find(known.begin(), known.end(), b) == known.end()) {
                known.push_back(b);
                ballColours.insert(Key(b->AssignedColor));
            }
    };
    ctx.Step();  // the first frame builds the round
    SceneObject* spawnerBody = ctx.Runner().InGame()->LvlMgr->BallSpawnerMgr->SpawnerMeshTransform.Get();
    ASSERT_NE(spawnerBody, nullptr);
    const glm::vec3 bodyRest = spawnerBody->GetTransform().LocalScale();
    const bool won = ctx.SimulateUntil(
        [&] {
            watch();
            return ctx.Runner().GameState()->GetGameState() == GameState::LevelComplete;
        },
        40.0f);
    ASSERT_TRUE(won);
    const auto round = ctx.Report()["rounds"].back();
    EXPECT_EQ(played["BallSpawnFX"], round["ballsSpawned"].get<int>());
    EXPECT_EQ(played["BallCollectFX"], round["ballsCollected"].get<int>());
    EXPECT_EQ(played["BallExplosionFX"], round["ballsKilled"].get<int>());
    EXPECT_EQ(spawnColours, ballColours) << "each spawn effect takes its own ball's colour";
    std::set<std::tuple<float, float, float, float>> distinct(ballColours.begin(), ballColours.end());
    EXPECT_GE(distinct.size(), 3u);

    ctx.Simulate(2.0f);  // longer than any effect's despawn time
    for (const auto& [instance, cycle] : lastCycle) {
        (void)cycle;
        EXPECT_FALSE(instance->ActiveInHierarchy()) << instance->Name() << " is still out";
    }
    EXPECT_LT(lastCycle.size(), 40u) << "instances are reused, not made per ball";
    EXPECT_EQ(spawnerBody->GetTransform().LocalScale(), bodyRest) << "the shaken spawner settles back";
}

}  // namespace
}  // namespace rc::test
