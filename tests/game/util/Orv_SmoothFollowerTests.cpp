/*
 * Checks when a smooth follower moves and how far it closes on its target in each of its three
 * update modes. Each test builds a fresh FollowKit with the follower at the origin and its rest
 * point at (10, 2, 0), runs engine frames and reads Gap, the vector still left to that point. The
 * expected values have the two per-frame modes arrive within one frame, while the physics mode
 * keeps a hundredth of the gap at each step.
 */
#include <gtest/gtest.h>

#include "game/util/Orv_SmoothFollower.h"
#include "platform/scene/TypeBuilder.h"
#include "tests/game/util/SmallBehaviourKit.h"

namespace rc::test {

/// Moves its object one unit along x in every frame's updates.
class StepMover : public Component {
    RC_COMPONENT(StepMover)
public:
    void Update() override { GetTransform().SetPosition(GetTransform().Position() + glm::vec3(1, 0, 0)); }
};
RC_REGISTER(StepMover, "TestStepMover") {}

namespace {

// Members are built in this order after the base kit, so the scene exists before the objects and
// the follower before its component.
struct FollowKit : SmallBehaviourKit {
    SceneObject* target = Object("Target", {10, 0, 0});
    SceneObject* follower = Object("Follower", {0, 0, 0});
    Orv_SmoothFollower* follow = follower->AddComponent<Orv_SmoothFollower>();

    FollowKit(UpdateMode mode, bool canFollow = true) {
        follow->Mode = mode;
        follow->FollowObj = target;
        follow->FollowOffset = {0, 2, 0};
        follow->CanFollow = canFollow;
    }
    // Repeats the offset of 2 set in the constructor, so the two must change together.
    glm::vec3 Gap() const {
        return target->GetTransform().Position() + glm::vec3(0, 2, 0) - follower->GetTransform().Position();
    }
};

TEST(Orv_SmoothFollower, MovesOnlyAtItsOwnHookAndWhileOn) {
    struct Case {
        UpdateMode mode;
        bool canFollow;
        float gapShare;  // of the gap left after one frame holding one physics step
    } cases[] = {
        {UpdateMode::EveryFrame, true, 0.0f},        {UpdateMode::AfterFrame, true, 0.0f},
        {UpdateMode::EveryPhysicsStep, true, 0.01f}, {UpdateMode::EveryFrame, false, 1.0f},
        {UpdateMode::EveryPhysicsStep, false, 1.0f},
    };
    for (const Case& c : cases) {
        FollowKit k(c.mode, c.canFollow);
        const float before = glm::length(k.Gap());
        k.Frames(1, 0.02f);
        // The expected shares hold for exactly one physics step; a second would leave 0.01 * 0.01
        // of the gap.
        ASSERT_EQ(k.scene.GetTime().physicsStepCount, 1u);
        EXPECT_NEAR(glm::length(k.Gap()), c.gapShare * before, 1e-4f)
            << "mode " << int(c.mode) << " on " << c.canFollow;
    }
}

TEST(Orv_SmoothFollower, AfterFrameFollowsWhatMovedInTheFrameAndStaysPutWithoutATarget) {
    for (UpdateMode mode : {UpdateMode::EveryFrame, UpdateMode::AfterFrame}) {
        FollowKit k(mode);
        k.target->AddComponent<StepMover>();  // updates after the follower's own update
        k.Frames(3);
        // EveryFrame aims at where the target stood before its step, so it ends one unit behind;
        // AfterFrame runs once the step is done.
        const float lag = mode == UpdateMode::AfterFrame ? 0.0f : 1.0f;
        EXPECT_NEAR(k.Gap().x, lag, 1e-4f) << "mode " << int(mode);
    }
    FollowKit k(UpdateMode::EveryFrame);
    k.scene.Destroy(k.target);
    k.Frames(1);  // removed at the end of the frame
    // Moved off the old rest point, so that any further pull towards it would show.
    k.follower->GetTransform().SetPosition(glm::vec3(0));
    k.Frames(3);
    EXPECT_EQ(k.follower->GetTransform().Position(), glm::vec3(0));
}

TEST(Orv_SmoothFollower, ConvergesTheSameAt30And240FramesPerSecond) {
    for (UpdateMode mode : {UpdateMode::EveryFrame, UpdateMode::EveryPhysicsStep, UpdateMode::AfterFrame}) {
        std::vector<glm::vec3> at;
        for (float fps : {30.0f, 240.0f}) {
            FollowKit k(mode);
            // Takes 3 frames at 30 fps and 24 at 240.
            k.RunGameTime(0.1, 1.0f / fps);  // five physics steps
            at.push_back(k.follower->GetTransform().Position());
            const float expectedGap = mode == UpdateMode::EveryPhysicsStep ? std::pow(0.01f, 5.0f) : 0.0f;
            EXPECT_NEAR(glm::length(k.Gap()), expectedGap * glm::length(glm::vec3(10, 2, 0)), 1e-5f)
                << "mode " << int(mode) << " at " << fps << " fps";
        }
        EXPECT_NEAR(glm::distance(at[0], at[1]), 0.0f, 1e-5f) << "mode " << int(mode);
    }
}

}  // namespace
}  // namespace rc::test
