#include <gtest/gtest.h>

#include "BallsWorld.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"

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
    const float s = obj->GetTransform().LocalScale().x;
    EXPECT_GE(s, 1.0f);
    EXPECT_LE(s, 1.4f);
    w.Step();
    EXPECT_EQ(obj->GetComponent<BallInactiveManager>(), nullptr);
    w.Step(20);
    EXPECT_LT(obj->GetTransform().Position().y, -1.1f);
}

TEST(DormantBall, WokenBallsWakeOthersInAChain) {
    BallsWorld w;
    SceneObject* top = &w.AddDormantBall({0, -1, 0})->GameObject();
    SceneObject* low = &w.AddDormantBall({0.05f, -2, 0})->GameObject();
    w.Registry->SpawnPlayerBall({-0.05f, 0, 0});
    w.Step(120);
    EXPECT_TRUE(w.Registry->IsRegistered(top->GetComponent<BallManager>()));
    EXPECT_TRUE(w.Registry->IsRegistered(low->GetComponent<BallManager>()));
    EXPECT_EQ(w.Registry->AllBallMgrs.size(), 3u);
}

TEST(DormantBall, ASecondTouchBeforeItsComponentIsGoneDoesNothing) {
    BallsWorld w;
    BallInactiveManager* dormant = w.AddDormantBall({0, -1, 0});
    SceneObject* obj = &dormant->GameObject();
    BallManager* hitter = w.AddStrayBall({3, 0, 0});
    Collision byBall;
    byBall.gameObject = &hitter->GameObject();
    Collision byBox;
    byBox.gameObject = w.AddBox({5, 0, 0}, {1, 1, 1});

    dormant->OnCollisionEnter(byBox);
    EXPECT_FALSE(dormant->IsActivated);
    dormant->OnCollisionEnter(byBall);
    ASSERT_TRUE(dormant->IsActivated);
    const glm::vec3 scale = obj->GetTransform().LocalScale();
    dormant->OnCollisionEnter(byBall);                   // same frame: the component is not gone yet
    EXPECT_EQ(obj->GetTransform().LocalScale(), scale);  // no second Init
    EXPECT_EQ(w.Registry->AllBallMgrs.size(), 1u);
}

}  // namespace
}  // namespace rc::test
