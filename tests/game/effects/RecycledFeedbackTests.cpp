/*
 * Exercises the feedbacks that take a particle effect from the object pool after a delay, place
 * it, optionally recolour it, and hand it back after a set time. A colour id travels from
 * SetCustomColor, or from FXManager for a whole group of feedbacks, into ColorToSet, and is read
 * when the instance spawns instead of when Play is called. Tests therefore play first, run frames
 * past the spawn delay, and then inspect SpawnedObject. Bad ids are recognised by their log lines
 * and by the colour staying unchanged.
 */
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "game/effects/FXManager.h"
#include "game/effects/OrvFeedbackRecycledPFXCustomColor.h"
#include "game/effects/OrvFeedbackRecycledSpawnPFX.h"
#include "game/effects/Orv_ParticleSystem.h"
#include "platform/feedback/FeedbackSequence.h"
#include "platform/pool/ObjectPool.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Template.h"

namespace rc::test {
namespace {

// A palette of three and an effect template whose one particle system takes the palette colour.
class RecycledFeedback : public ::testing::Test, public EffectsFixture {
protected:
    // The effect refers to its child Dots by name, so the recoloured system sits below the
    // component that lists it. The holder stands away from the origin, so its position cannot be
    // mistaken for a play position of zero.
    RecycledFeedback() {
        const auto doc = nlohmann::json::parse(R"({"root": {"name": "Puff",
            "components": [{"type": "Orv_ParticleSystem", "ColorsToChange": ["Dots"]}],
            "children": [{"name": "Dots", "components": [{"type": "ParticleSystem", "PlayOnAwake": false}]}]}})");
        effect = Template::FromJson(doc, "test/Puff", "test/Puff.json", &engine->Assets());
        holder = GetScene().CreateObject("Holder");
        holder->GetTransform().SetPosition({5, 6, 0});
    }
    template <class F>
    F* Make() {
        // Each call adds another feedback to the same holder, which owns it.
        auto* f = holder->AddComponent<F>();
        f->ParticlesTemplate = effect;
        return f;
    }
    // Play, wait past the spawn delay, and return the colour the instance's dots now start with.
    glm::vec4 PlayAndSpawn(OrvFeedbackRecycledPFXCustomColor* f, glm::vec3 at = {0, 0, 0}) {
        f->Play(at, 1.0f);
        // One frame more than the delay guarantees the spawn has happened: 0.1 s plus 1/32 s is
        // reached after five frames. SpawnedObject is used unchecked, so the feedback has to be
        // active and its effect needs an entry in ColorsToChange.
        StepUntil(Now(), f->SpawnDelay + kDt);
        return f->SpawnedObject->ColorsToChange[0]->GetStartColor();
    }
    int Colour(const glm::vec4& c) {
        for (int i = 0; i < palette->Size(); ++i)
            if (palette->ColorsList[size_t(i)] == c) return i;
        // A system that was never recoloured starts white, which is in no default palette, so it
        // gives -1.
        return -1;
    }
    ObjectPool& Pool() { return engine->Pool(); }

    std::shared_ptr<const Template> effect;
    SceneObject* holder = nullptr;
};

TEST_F(RecycledFeedback, WithoutAHandOverPicksInSequenceFromItsIndex) {
    auto* f = Make<OrvFeedbackRecycledPFXCustomColor>();
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(Colour(PlayAndSpawn(f)));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(RecycledFeedback, AHandOverHoldsUntilAnotherValidOne) {
    auto* f = Make<OrvFeedbackRecycledPFXCustomColor>();
    f->SetCustomColor(2);
    EXPECT_EQ(Colour(PlayAndSpawn(f)), 2);
    // Playing again shows that a spawn does not use up the handed-over id.
    EXPECT_EQ(Colour(PlayAndSpawn(f)), 2);
    // Ids the palette does not have are logged and change nothing.
    for (int bad : {-1, 3}) {
        // The two values lie just outside the valid range 0 to 2, one on each side.
        f->SetCustomColor(bad);
        EXPECT_EQ(Colour(PlayAndSpawn(f)), 2) << bad;
    }
    EXPECT_EQ(LogCount("Set color does not exist in color manager"), 2);
    f->SetCustomColor(0);
    EXPECT_EQ(Colour(PlayAndSpawn(f)), 0);
    // An id that stopped being valid (the palette shrank) is logged and replaced by a pick.
    palette->ColorsList.resize(2);
    palette->MaterialsList.resize(2);
    // Writing the field directly skips the check in SetCustomColor, so the stale id is caught at
    // spawn, with a different message. The replacement may be any valid id, hence the loose check.
    f->ColorToSet = 2;
    EXPECT_NE(Colour(PlayAndSpawn(f)), -1);
    EXPECT_EQ(LogCount("Color to set does not exist in color manager"), 1);
}

TEST_F(RecycledFeedback, TheColourIsReadAtSpawnSoTheLatestHandOverWins) {
    auto* f = Make<OrvFeedbackRecycledPFXCustomColor>();
    f->SetCustomColor(0);
    f->Play({0, 0, 0}, 1.0f);
    Step();  // less than the spawn delay later, a second effect of another colour
    f->SetCustomColor(1);
    f->Play({0, 0, 0}, 1.0f);
    std::vector<Orv_ParticleSystem*> spawned;
    // Eight frames are 0.25 s, enough for both delays. SpawnedObject shows just the latest
    // instance, so it is sampled each frame. The plays were one frame apart, and the first effect
    // is still out when the second spawns, so two different pointers turn up.
    for (int i = 0; i < 8; ++i) {
        Step();
        if (Orv_ParticleSystem* s = f->SpawnedObject.Get();
            s && std::find(spawned.begin(), spawned.end(), s) == spawned.end())
            spawned.push_back(s);
    }
    ASSERT_EQ(spawned.size(), 2u);
    for (Orv_ParticleSystem* s : spawned) EXPECT_EQ(Colour(s->ColorsToChange[0]->GetStartColor()), 1);
}

TEST_F(RecycledFeedback, SpawnsAfterTheDelayAndGoesBackToThePoolAfterItsTime) {
    for (bool recolour : {true, false}) {
        SCOPED_TRACE(recolour ? "recolouring" : "plain");
        // Both feedbacks share this base, so one body checks the timing of each. The cast gives
        // the two branches a common type.
        RecycledSpawnFeedback* f =
            recolour ? static_cast<RecycledSpawnFeedback*>(Make<OrvFeedbackRecycledPFXCustomColor>())
                     : Make<OrvFeedbackRecycledSpawnPFX>();
        const double played = Now();
        f->Play({0, 0, 0}, 1.0f);
        SceneObject* instance = nullptr;
        while (!instance) {
            Step();
            // The instance is found as a root of the scene, since parenting is left at its
            // default. On the second pass the returned Puff is still in the pool, and IsSpawned
            // keeps it from being taken for a new one.
            for (SceneObject* r : GetScene().Roots())
                if (r->Name() == "Puff" && Pool().IsSpawned(r)) instance = r;
            // Ends the loop with a failure if nothing ever spawns.
            ASSERT_LT(Now() - played, 1.0);
        }
        const double spawned = Now();
        EXPECT_NEAR(spawned - played, 0.1, kDt + 1e-6) << "the default spawn delay";
        Ref<SceneObject> handle(instance);
        // Frames are 1/32 s, so this stops at 99 frames, 3.09375 s, just short of 3.1 s. The later
        // wait stops at 101 frames, 3.15625 s.
        StepUntil(spawned, 3.1 - kDt);
        EXPECT_TRUE(Pool().IsSpawned(instance)) << "still out just before 3.1 s";
        StepUntil(spawned, 3.1 + kDt);
        EXPECT_FALSE(Pool().IsSpawned(instance));
        // The pool is keyed by template and outlives both passes, so a count of 1 after the second
        // means it took the first pass's instance again.
        EXPECT_EQ(Pool().IdleCount(*effect), 1u) << "one instance, reused";
        f->SetEnabled(false);
    }
}

TEST_F(RecycledFeedback, InactiveSpawnsNothingAndEmptyListsComeBackUnchanged) {
    auto* f = Make<OrvFeedbackRecycledPFXCustomColor>();
    f->Active = false;
    f->Play({0, 0, 0}, 1.0f);
    // Eight frames run well past the spawn delay, so an effect that was merely late would show up
    // here.
    Step(8);
    EXPECT_FALSE(f->SpawnedObject);
    // An effect whose recolouring lists are all empty still spawns and returns.
    const auto doc = nlohmann::json::parse(
        R"({"root": {"name": "Bare", "components": [{"type": "Orv_ParticleSystem"}, {"type": "ParticleSystem", "PlayOnAwake": false}]}})");
    auto bare = Template::FromJson(doc, "test/Bare", "test/Bare.json", &engine->Assets());
    f->Active = true;
    f->ParticlesTemplate = bare;
    // A short lifetime lets the 0.35 s wait below cover the return to the pool.
    f->DespawnTime = 0.2f;
    f->Play({0, 0, 0}, 1.0f);
    StepUntil(Now(), f->SpawnDelay + kDt);
    ASSERT_TRUE(f->SpawnedObject);
    EXPECT_EQ(f->SpawnedObject->GetComponent<ParticleSystem>()->GetStartColor(), glm::vec4(1.0f));
    SceneObject* instance = &f->SpawnedObject->GameObject();
    StepUntil(Now(), 0.35);
    EXPECT_FALSE(Pool().IsSpawned(instance));
    EXPECT_EQ(Pool().IdleCount(*bare), 1u);
}

TEST_F(RecycledFeedback, PositionModesOffsetAndParenting) {
    SceneObject* anchor = GetScene().CreateObject("Anchor");
    anchor->GetTransform().SetPosition({-3, 1, 0});
    const glm::vec3 play{1, 2, 0}, offset{0, 0.5f, 0}, world{7, 7, 0};
    struct Case {
        SpawnPositionMode mode;
        bool anchored;
        glm::vec3 expected;
        SceneObject* parent;  // with SetParent on
    };
    // The holder, the anchor, the world target and the play position all differ, so a mixed-up
    // source shows at once. With the offset they give (5, 6.5, 0), (-3, 1.5, 0), (7, 7.5, 0) and
    // (1, 2.5, 0). Transform without an anchor falls back to the play position and gets no parent.
    const Case cases[] = {
        {SpawnPositionMode::FeedbackPosition, true, glm::vec3(5, 6, 0) + offset, holder},
        {SpawnPositionMode::Transform, true, glm::vec3(-3, 1, 0) + offset, anchor},
        {SpawnPositionMode::WorldPosition, true, world + offset, nullptr},
        {SpawnPositionMode::Script, true, play + offset, nullptr},
        {static_cast<SpawnPositionMode>(7), true, play + offset, nullptr},  // unknown: as Script
        {SpawnPositionMode::Transform, false, play + offset, nullptr},
    };
    auto* f = Make<OrvFeedbackRecycledSpawnPFX>();
    f->Offset = offset;
    f->TargetWorldPosition = world;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        f->PositionMode = c.mode;
        f->InstantiatedPosition = c.anchored ? anchor : nullptr;
        EXPECT_EQ(f->GetPosition(play), c.expected);
        for (bool parent : {false, true}) {
            SceneObject* instance = GetScene().CreateObject("Instance");
            f->SetParent = parent;
            f->PositionParticleSystem(*instance, play);
            // Parenting must not move the instance: under the holder at (5, 6, 0) it still has to
            // report (5, 6.5, 0), without the parent's position being added a second time.
            EXPECT_EQ(instance->GetTransform().Position(), c.expected);
            EXPECT_EQ(
                instance->GetTransform().Parent() ? &instance->GetTransform().Parent()->Owner() : nullptr,
                parent ? c.parent : nullptr);
        }
    }
    EXPECT_EQ(LogCount("Set Parent Transform in Inspector"), 1);
}

// The hub hands the ball's colour to every recolouring feedback below it, then plays the moment's
// sequence at the position it was given.
TEST_F(RecycledFeedback, TheHubHandsTheColourToEveryRecolouringFeedbackThenPlays) {
    SceneObject* hubObj = GetScene().CreateObject("FX");
    // The hub stays inactive while its children and sequence references are put in place. Once
    // activated it has filled BallPaintFX itself, so feedbacks added below it later are not
    // covered by this check.
    hubObj->SetActive(false);
    auto sequenceWith = [&](const char* name) {
        SceneObject* o = GetScene().CreateObject(name, hubObj);
        auto* s = o->AddComponent<FeedbackSequence>();
        auto* f = o->AddComponent<OrvFeedbackRecycledPFXCustomColor>();
        f->ParticlesTemplate = effect;
        // Without a delay, two frames are enough to see the spawn.
        f->SpawnDelay = 0.0f;
        return std::make_pair(s, f);
    };
    auto [spawned, spawnFx] = sequenceWith("Spawned");
    auto [collected, collectFx] = sequenceWith("Collected");
    auto* hub = hubObj->AddComponent<FXManager>();
    hub->BallSpawnedFB = spawned;
    hub->BallCollectedFB = collected;
    hubObj->SetActive(true);
    ASSERT_EQ(hub->BallPaintFX.size(), 2u);
    EXPECT_EQ(FXManager::fx(GetScene()), hub);

    hub->PlayBallCollectedFX(2, {1, -4, 0});
    EXPECT_EQ(spawnFx->ColorToSet, 2) << "every recolouring feedback under the hub gets the id";
    EXPECT_TRUE(spawnFx->customColorSet);
    // Both feedbacks now hold the id, but one sequence was played, so just one of them may have an
    // instance after these frames.
    Step(2);
    ASSERT_TRUE(collectFx->SpawnedObject);
    EXPECT_FALSE(spawnFx->SpawnedObject) << "only the collected sequence played";
    EXPECT_EQ(collectFx->SpawnedObject->GetTransform().Position(), glm::vec3(1, -4, 0));
    EXPECT_EQ(Colour(collectFx->SpawnedObject->ColorsToChange[0]->GetStartColor()), 2);
    // A ball without a palette colour hands over -1: logged, the previous colour stays.
    hub->PlayBallSpawnFX(-1, {0, 0, 0});
    Step(2);
    EXPECT_EQ(Colour(spawnFx->SpawnedObject->ColorsToChange[0]->GetStartColor()), 2);
    // The hub passes -1 to both feedbacks and each logs its own refusal, hence two lines for one
    // call.
    EXPECT_EQ(LogCount("Set color does not exist in color manager"), 2);
}

}  // namespace
}  // namespace rc::test
