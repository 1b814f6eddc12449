/*
 * Exercises a ball that hangs asleep in a level until another ball touches it. Each test builds
 * its own BallsWorld, adds a dormant ball and lets something strike it, mostly through real
 * physics and once by calling the collision handler directly. Waking enables the BallManager,
 * frees the body, registers the ball and restores its look at once, while the sleep components
 * stay until the frame ends, so the tests step once more before checking that they are gone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "BallsWorld.h"
#include "game/balls/SleepingBallLook.h"
#include "platform/core/OkLab.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/TextLabel.h"

namespace rc::test {
namespace {

TEST(DormantBall, HangsFrozenUntilABallTouchesIt) {
    BallsWorld w;
    BallInactiveManager* dormant = w.AddDormantBall({0, -1, 0});
    SceneObject* obj = &dormant->GameObject();
    BallManager* mgr = obj->GetComponent<BallManager>();
    EXPECT_FALSE(mgr->Enabled());
    EXPECT_TRUE(dormant->CurRB->IsKinematic);
    EXPECT_EQ(dormant->BallMgr.Get(), mgr);

    // A falling box strikes it: it stays where it was, asleep and unregistered.
    w.AddLooseBox({0.05f, 0, 0}, {0.2f, 0.2f, 0.2f});
    // 40 frames of 1/32 s make 1.25 s, long enough for the box to drop onto the ball.
    w.Step(40);
    EXPECT_NEAR(glm::distance(obj->GetTransform().Position(), glm::vec3(0, -1, 0)), 0.0f, 1e-5f);
    EXPECT_FALSE(dormant->IsActivated);
    EXPECT_FALSE(w.Registry->IsRegistered(mgr));
    EXPECT_EQ(obj->GetTransform().LocalScale(), glm::vec3(1.0f));  // the level's look, no new size

    // A ball lands on it: it wakes, joins the registry and falls.
    w.Registry->SpawnPlayerBall({-0.05f, 0, 0});
    ASSERT_TRUE(w.StepUntil([&] { return w.Registry->IsRegistered(mgr); }, 100));
    EXPECT_TRUE(mgr->Enabled());
    EXPECT_FALSE(obj->GetComponent<Rigidbody>()->IsKinematic);
    // Waking draws a random size from 1 to 1.4, the same range as a spawned ball gets.
    const float s = obj->GetTransform().LocalScale().x;
    EXPECT_GE(s, 1.0f);
    EXPECT_LE(s, 1.4f);
    w.Step();
    EXPECT_EQ(obj->GetComponent<BallInactiveManager>(), nullptr);
    w.Step(20);
    EXPECT_LT(obj->GetTransform().Position().y, -1.1f);
}

// Asleep it is greyish, breathes and snores; the ball that wakes it gives it back a ball's look
// at once (its own colour, its size, no marks).
TEST(DormantBall, LooksAsleepUntilWokenThenLikeAnyBall) {
    BallsWorld w;
    BallInactiveManager* dormant = w.AddDormantBall({0, -1, 0});
    SceneObject* obj = &dormant->GameObject();
    MeshRenderer* mesh = obj->GetComponent<BallManager>()->BallMesh.Get();
    ASSERT_NE(mesh, nullptr);
    // The shared material keeps the full colour during sleep and only the drawn material is
    // greyed, so the awake colour can be read before waking.
    const float awakeChroma = OkLab::Lch(glm::vec3(mesh->GetSharedMaterial()->Color())).y;
    // Breathing scales the mesh below the root and waking resizes the root itself, so the mesh
    // must come back to exactly this scale.
    const glm::vec3 awakeScale = mesh->GetTransform().LocalScale();
    auto chroma = [&] { return OkLab::Lch(glm::vec3(mesh->DrawnMaterial().Color())).y; };
    EXPECT_LT(chroma(), 0.3f * awakeChroma) << "asleep it is greyish";
    const SceneObject* snore = obj->FindChild("Snore");
    ASSERT_NE(snore, nullptr);
    float smallest = 10.0f, largest = 0.0f, loudest = 0.0f;
    for (int i = 0; i < 96; ++i) {  // 3 s
        w.Step();
        smallest = std::min(smallest, mesh->GetTransform().LocalScale().x / awakeScale.x);
        largest = std::max(largest, mesh->GetTransform().LocalScale().x / awakeScale.x);
        loudest = std::max(loudest, snore->GetComponent<TextLabel>()->Color.a);
    }
    EXPECT_GT(largest - smallest, 0.02f) << "it breathes";
    EXPECT_LE(largest, 1.0f + SleepingBallLook::BreathDepth + 1e-4f);
    EXPECT_GT(loudest, 0.5f) << "its z shows";

    w.Registry->SpawnPlayerBall({-0.05f, 0, 0});
    ASSERT_TRUE(w.StepUntil([&] { return w.Registry->IsRegistered(obj->GetComponent<BallManager>()); }, 100));
    EXPECT_GT(chroma(), 0.8f * awakeChroma) << "awake it has a ball's colour";
    EXPECT_EQ(mesh->GetTransform().LocalScale(), awakeScale);
    w.Step();
    EXPECT_EQ(obj->GetComponent<SleepingBallLook>(), nullptr);
    EXPECT_EQ(obj->FindChild("Snore"), nullptr);
}

TEST(DormantBall, WokenBallsWakeOthersInAChain) {
    BallsWorld w;
    SceneObject* top = &w.AddDormantBall({0, -1, 0})->GameObject();
    SceneObject* low = &w.AddDormantBall({0.05f, -2, 0})->GameObject();
    w.Registry->SpawnPlayerBall({-0.05f, 0, 0});
    // The spawned ball wakes the upper one, which falls one unit and wakes the lower. 120 frames
    // are 3.75 s; a much longer run would let the registry remove the fallen balls.
    w.Step(120);
    EXPECT_TRUE(w.Registry->IsRegistered(top->GetComponent<BallManager>()));
    EXPECT_TRUE(w.Registry->IsRegistered(low->GetComponent<BallManager>()));
    EXPECT_EQ(w.Registry->AllBallMgrs.size(), 3u);
}

TEST(DormantBall, ASecondTouchBeforeItsComponentIsGoneDoesNothing) {
    BallsWorld w;
    BallInactiveManager* dormant = w.AddDormantBall({0, -1, 0});
    SceneObject* obj = &dormant->GameObject();
    // The hitter is unregistered and hangs out of reach at x = 3, so the single registry entry
    // expected at the end is the woken ball.
    BallManager* hitter = w.AddStrayBall({3, 0, 0});
    Collision byBall;
    byBall.gameObject = &hitter->GameObject();
    Collision byBox;
    byBox.gameObject = w.AddBox({5, 0, 0}, {1, 1, 1});

    dormant->OnCollisionEnter(byBox);
    EXPECT_FALSE(dormant->IsActivated);
    dormant->OnCollisionEnter(byBall);
    ASSERT_TRUE(dormant->IsActivated);
    // Each Init draws a new random size, so an unchanged scale shows that the second touch ran
    // none.
    const glm::vec3 scale = obj->GetTransform().LocalScale();
    dormant->OnCollisionEnter(byBall);                   // same frame: the component is not gone yet
    EXPECT_EQ(obj->GetTransform().LocalScale(), scale);  // no second Init
    EXPECT_EQ(w.Registry->AllBallMgrs.size(), 1u);
}

}  // namespace
}  // namespace rc::test
