#include <gtest/gtest.h>

#include "BallsWorld.h"
#include "game/drawing/DrawRope.h"
#include "game/flow/InGameManager.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace rc::test {
namespace {

TEST(BallNames, AreNumberedFromOnePaddedToThreeDigits) {
    struct Case {
        int n;
        const char* name;
    } cases[] = {
        {1, "Ball_001"}, {42, "Ball_042"}, {999, "Ball_999"}, {1000, "Ball_1000"}, {12345, "Ball_12345"}};
    for (const Case& c : cases) EXPECT_EQ(AllBallsManager::BallName(c.n), c.name);
}

TEST(DebugArrows, TurnByTheUnsignedAngleFromWorldRight) {
    struct Case {
        glm::vec3 dir;
        float degrees;
    } cases[] = {{{1, 0, 0}, 0},    {{0.7071f, 0.7071f, 0}, 45}, {{0, 3, 0}, 90},
                 {{-1, 1, 0}, 135}, {{-2, 0, 0}, 180},           {{1, -1, 0}, 45},
                 {{0, 0, 0}, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(AllBallsManager::UnsignedAngle({1, 0, 0}, c.dir), c.degrees, 1e-3f);
}

TEST(Registry, SpawnedBallsAreNamedInitialisedAndRegistered) {
    BallsWorld w;
    BallManager* a = w.Registry->SpawnPlayerBall({0, 0, 0});
    BallManager* b = w.Registry->SpawnPlayerBall({1, 0, 0});
    EXPECT_EQ(a->GameObject().Name(), "Ball_001");
    EXPECT_EQ(b->GameObject().Name(), "Ball_002");
    EXPECT_EQ(a->RGOM.Get(), w.Hub);
    EXPECT_NE(a->CurRB.Get(), nullptr);
    ASSERT_NE(a->BallMesh.Get(), nullptr);  // the sphere below the root
    EXPECT_EQ(a->BallMesh->GameObject().Parent(), &a->GameObject());
    ASSERT_NE(a->BallTrail.Get(), nullptr);
    a->SetTrail(false);
    EXPECT_FALSE(a->BallTrail->Enabled());
    ASSERT_EQ(w.Registry->AllBallMgrs.size(), 2u);
    EXPECT_EQ(w.Registry->AllBallMgrs[1].Get(), b);

    w.Registry->BallNameIdx = 999;
    EXPECT_EQ(w.Registry->SpawnPlayerBall({0, 0, 0})->GameObject().Name(), "Ball_1000");
}

TEST(Registry, BallSizesAreUniformAndWithinRange) {
    BallsWorld w;
    float lo = 2, hi = 0;
    for (int i = 0; i < 200; ++i) {
        const glm::vec3 s = w.Registry->SpawnPlayerBall({0, 0, 0})->GetTransform().LocalScale();
        EXPECT_EQ(s.x, s.y);
        EXPECT_EQ(s.y, s.z);
        lo = std::min(lo, s.x);
        hi = std::max(hi, s.x);
    }
    EXPECT_GE(lo, 1.0f);
    EXPECT_LE(hi, 1.4f);
    EXPECT_LT(lo, 1.05f);
    EXPECT_GT(hi, 1.35f);
}

TEST(Registry, NewGameDestroysEveryBallAndRestartsTheNames) {
    BallsWorld w;
    SceneObject* a = &w.Registry->SpawnPlayerBall({0, 0, 0})->GameObject();
    w.Registry->SpawnPlayerBall({0, 0, 0});
    w.Registry->StartNewGame();
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
    EXPECT_TRUE(a->IsDestroyed());
    w.Step();
    EXPECT_EQ(w.Registry->GameObject().Children().size(), 0u);
    EXPECT_EQ(w.Registry->SpawnPlayerBall({0, 0, 0})->GameObject().Name(), "Ball_001");
}

TEST(Registry, IncludeAndRemoveIgnoreRepeatsAndStrangers) {
    BallsWorld w;
    BallManager* stray = w.AddStrayBall({0, 0, 0});
    w.Registry->IncludeBallMgr(nullptr);
    w.Registry->IncludeBallMgr(stray);
    w.Registry->IncludeBallMgr(stray);
    EXPECT_EQ(w.Registry->AllBallMgrs.size(), 1u);

    BallManager* other = w.AddStrayBall({1, 0, 0});
    w.Registry->RemoveBallMgr(other);  // not registered: stays
    w.Registry->RemoveBallMgr(nullptr);
    EXPECT_FALSE(other->GameObject().IsDestroyed());
    w.Registry->RemoveBallMgr(stray);
    w.Registry->RemoveBallMgr(stray);
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
    EXPECT_TRUE(stray->GameObject().IsDestroyed());

    // A ball already on its way out is not taken in.
    BallManager* doomed = w.AddStrayBall({2, 0, 0});
    w.GetScene().Destroy(&doomed->GameObject());
    w.Registry->IncludeBallMgr(doomed);
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
}

TEST(Registry, FallenBallsAreRemovedOnePerFrame) {
    BallsWorld w;
    BallManager* keep = w.Registry->SpawnPlayerBall({0, 0, 0});
    Ref<BallManager> a = w.Registry->SpawnPlayerBall({0, -150, 0});
    Ref<BallManager> b = w.Registry->SpawnPlayerBall({3, -200, 0});
    w.Step();
    EXPECT_FALSE(a);  // the first in the list goes first
    ASSERT_TRUE(b);
    EXPECT_TRUE(w.Registry->IsRegistered(b.Get()));
    w.Step();
    EXPECT_FALSE(b);
    ASSERT_EQ(w.Registry->AllBallMgrs.size(), 1u);
    EXPECT_EQ(w.Registry->AllBallMgrs[0].Get(), keep);
}

TEST(Registry, WithoutRodsTargetsAreLeftAlone) {
    BallsWorld w;
    BallManager* ball = w.Registry->SpawnPlayerBall({0, 0, 0});
    ball->SetRBForce({1, 2, 0});
    w.Step(3);
    EXPECT_EQ(ball->TargetForce, glm::vec3(1, 2, 0));
    EXPECT_TRUE(w.Registry->RopeDirDebugGOs.empty());
}

// A ball held still (no gravity) at a position.
BallManager* HeldBall(BallsWorld& w, glm::vec3 at) {
    BallManager* b = w.Registry->SpawnPlayerBall(at);
    b->CurRB->UseGravity = false;
    return b;
}

TEST(DebugArrows, ShowEachPushWhileTheHubHasARopeBuilder) {
    BallsWorld w;
    w.AddDrawHandler();
    w.AddRod({{-1, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    HeldBall(w, {0, 0.5f, 0});
    w.Step(2);
    auto shown = [&] {
        int n = 0;
        for (const auto& a : w.Registry->RopeDirDebugGOs) n += a && a->ActiveSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 0) << "no rope builder: no arrows";

    w.Hub->CurDrawRope = w.GetScene().CreateObject("Ropes")->AddComponent<DrawRope>();
    w.Step(2);
    ASSERT_EQ(shown(), 1);
    const Transform& arrow = w.Registry->RopeDirDebugGOs[0]->GetTransform();
    EXPECT_NEAR(glm::distance(arrow.Position(), glm::vec3(0, 0.5f, 0)), 0.0f, 0.05f);
    EXPECT_NEAR(glm::degrees(glm::angle(arrow.Rotation())), 45.0f, 0.5f) << "the push along +x, tilted up";

    w.Hub->CurDrawRope.Reset();
    w.Step();
    EXPECT_EQ(shown(), 0);
}

TEST(Registry, RemovedBallLeavesThePhysicsWorldAtOnce) {
    // A long frame runs twelve physics steps before destroyed objects go at its end.
    BallsWorld w(0.25f);
    BallManager* below = HeldBall(w, {0, 0, 0});
    BallManager* above = w.Registry->SpawnPlayerBall({0, 0.35f, 0});
    w.Registry->RemoveBallMgr(below);
    w.Step();
    // It fell freely through the removed ball's place (0.3 units); on it, it would rest at 0.2
    // or higher.
    EXPECT_LT(above->GetTransform().Position().y, 0.1f);
}

TEST(RegistrySteering, ReadsEveryLoadedRodBelowTheHandler) {
    BallsWorld w;
    w.AddDrawHandler();
    EXPECT_TRUE(w.Registry->GetRodPositions().empty());  // nothing drawn yet
    w.AddRod({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    w.AddRod({});  // no particles: skipped
    RodActor* hidden = w.AddRod({{5, 5, 0}, {6, 5, 0}});
    hidden->GameObject().SetActive(false);  // inactive objects are not searched
    w.AddRod({{0, 2, 0}, {0, 3, 0}});
    const RodPositions& rods = w.Registry->GetRodPositions();
    ASSERT_EQ(rods.size(), 2u);
    EXPECT_EQ(rods[0], (std::vector<glm::vec3>{{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(rods[1], (std::vector<glm::vec3>{{0, 2, 0}, {0, 3, 0}}));

    w.Solver->RemoveActor(hidden);
    w.Hub->InGameMgr->CurDrawHandler.Reset();  // no handler: no rods
    EXPECT_TRUE(w.Registry->GetRodPositions().empty());
}

TEST(RegistrySteering, PushesBallsBesideARodEveryFrame) {
    BallsWorld w;
    w.AddDrawHandler();
    w.AddRod({{-1, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    BallManager* beside = HeldBall(w, {0, 0.5f, 0});
    BallManager* far = HeldBall(w, {0, 3, 0});
    BallManager* atEnd = HeldBall(w, {1.2f, 0.1f, 0});
    far->SetRBForce({1, 1, 0});
    w.Step();
    EXPECT_NEAR(beside->TargetForce.x, 14.142f, 1e-2f);
    EXPECT_NEAR(beside->TargetForce.y, 14.142f, 1e-2f);
    EXPECT_EQ(far->TargetForce, glm::vec3(0.0f));    // out of reach: reset to zero
    EXPECT_EQ(atEnd->TargetForce, glm::vec3(0.0f));  // the last particle lets go
}

TEST(RegistrySteering, EqualDistancesGoToTheRodFirstInTheHierarchy) {
    BallsWorld w;
    w.AddDrawHandler();
    w.AddRod({{0, 0.5f, 0}, {-1, 0.5f, 0}});   // drawn toward -x
    w.AddRod({{0, -0.5f, 0}, {1, -0.5f, 0}});  // drawn toward +x
    BallManager* ball = HeldBall(w, {0, 0, 0});
    w.Step();
    EXPECT_LT(ball->TargetForce.x, -14.0f);
}

// Runs frames until at least `steps` more physics steps have run; returns how many ran (a
// long frame may run a few more).
int StepPhysics(BallsWorld& w, int steps) {
    const uint64_t begin = w.GetScene().GetTime().physicsStepCount;
    while (w.GetScene().GetTime().physicsStepCount < begin + static_cast<uint64_t>(steps)) w.Step();
    return static_cast<int>(w.GetScene().GetTime().physicsStepCount - begin);
}

// The frame steps a phone or a desktop may run at, in game time during the double-speed drop
// (1/30 is 60 Hz there).
const float kFrameSteps[] = {1.0f / 15.0f, 1.0f / 30.0f, 1.0f / 45.0f,
                             1.0f / 60.0f, 1.0f / 72.0f, 1.0f / 120.0f};

// Tuning frames (1/30 s of game time) in a number of physics steps of 0.02 s.
float TuningFrames(int steps) {
    return static_cast<float>(steps) * 0.02f * 30.0f;
}

TEST(BallForce, EasesFivePercentPerSixtiethOfTheDropAtAnyFrameRate) {
    for (float dt : kFrameSteps) {
        BallsWorld w(dt);
        BallManager* ball = w.Registry->SpawnPlayerBall({0, 0, 0});
        StepPhysics(w, 3);
        EXPECT_EQ(ball->CurForce, glm::vec3(0.0f)) << dt;  // zero target: exactly zero, gravity alone

        ball->CurForce = {0, 20, 0};
        ball->SetRBForce({0, 0, 0});
        int n = StepPhysics(w, 10);  // 0.2 s: six tuning frames
        EXPECT_NEAR(ball->CurForce.y, 20.0f * std::pow(0.95f, TuningFrames(n)), 1e-3f) << dt;

        ball->CurForce = {0, 0, 0};
        ball->SetRBForce({10, 0, 0});
        n = StepPhysics(w, 25);
        EXPECT_NEAR(ball->CurForce.x, 10.0f * (1.0f - std::pow(0.95f, TuningFrames(n))), 1e-3f) << dt;
    }
}

TEST(BallForce, PushGivesTheSpeedOfTheTuningAtAnyFrameRate) {
    // The tuning's push: per 60 Hz frame of the drop (1/30 s of game time) the force eased
    // five percent toward the target and then worked for one physics step.
    const glm::vec3 target(10, 0, 0);
    float tunedSpeed = 0.0f, eased = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {  // one second
        eased += (target.x - eased) * 0.05f;
        tunedSpeed += eased * 0.02f;  // mass 1
    }
    for (float dt : kFrameSteps) {
        BallsWorld w(dt);
        BallManager* ball = w.Registry->SpawnPlayerBall({0, 0, 0});
        ball->CurRB->UseGravity = false;
        ball->CurRB->Drag = 0.0f;
        StepPhysics(w, 1);
        ball->SetRBForce(target);
        w.Step(static_cast<int>(std::lround(1.0f / dt)));
        EXPECT_NEAR(ball->GetBallVelocity().x, tunedSpeed, 0.03f * tunedSpeed) << "frame step " << dt;
    }
}

TEST(BallForce, SteeringPushMovesTheBallAgainstGravity) {
    BallsWorld w;
    BallManager* ball = w.Registry->SpawnPlayerBall({0, 0, 0});
    ball->CurRB->UseGravity = false;
    ball->SetRBForce({14.14f, 14.14f, 0});
    w.Step(32);
    const glm::vec3 p = ball->GetTransform().Position();
    EXPECT_GT(p.x, 0.1f);
    EXPECT_GT(p.y, 0.1f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);  // z stays frozen
    EXPECT_GT(glm::length(ball->GetBallVelocity()), 0.5f);
}

}  // namespace
}  // namespace rc::test
