#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "BallsWorld.h"
#include "platform/scene/TypeBuilder.h"

namespace rc::test {

/// Records every ball the registry gains from inside the physics step that released it: its
/// FixedUpdate runs after the spawner's (it is created later), before the step moves the ball.
class ReleaseProbe : public Component {
    RC_COMPONENT(ReleaseProbe)
public:
    struct Release {
        uint64_t step;  // physics steps completed before the releasing one
        uint64_t frame;
        glm::vec3 position;
        glm::quat rotation;
        const SceneObject* parent;
    };
    AllBallsManager* registry = nullptr;
    std::vector<Release> releases;

    void FixedUpdate() override {
        const Time& t = GetScene().GetTime();
        for (size_t i = releases.size(); i < registry->AllBallMgrs.size(); ++i) {
            const SceneObject& ball = registry->AllBallMgrs[i]->GameObject();
            releases.push_back({t.physicsStepCount, t.frameCount, ball.GetTransform().Position(),
                                ball.GetTransform().Rotation(), ball.Parent()});
        }
    }
    /// Physics steps from `startStep` to each release.
    std::vector<int> StepsSince(uint64_t startStep) const {
        std::vector<int> out;
        for (const Release& r : releases) out.push_back(static_cast<int>(r.step - startStep));
        return out;
    }
};
RC_REGISTER(ReleaseProbe, "TestReleaseProbe") {}

namespace {

ReleaseProbe* AddProbe(BallsWorld& w) {
    auto* probe = w.GetScene().CreateObject("Probe")->AddComponent<ReleaseProbe>();
    probe->registry = w.Registry;
    return probe;
}

// Frames (from the next one on) in which the registry gained a ball; checks that no frame
// gains two and that the spawner is done exactly once its count is out.
std::vector<int> ReleaseFrames(BallsWorld& w, BallSpawnerManager* s, int frames) {
    std::vector<int> out;
    size_t seen = w.Registry->AllBallMgrs.size();
    for (int f = 1; f <= frames; ++f) {
        w.Step();
        const size_t now = w.Registry->AllBallMgrs.size();
        EXPECT_LE(now, seen + 1) << "two balls in frame " << f;
        if (now > seen) out.push_back(f);
        seen = now;
        if (s->CurSpawnCt == s->TargetSpawnCt) {
            EXPECT_TRUE(s->IsFinishedSpawning()) << "frame " << f;
        } else {
            EXPECT_FALSE(s->IsFinishedSpawning()) << "frame " << f;
        }
    }
    return out;
}

TEST(Spawner, ReleasesItsCountOneGapApartOnThePhysicsClockAtAnyFrameRate) {
    // 0.1 s is five physics steps of 0.02 s, whatever the frames are: at 32 frames a second
    // a frame rounds the gap up to 0.125 s, at 90 or 144 to 0.111 s.
    for (float dt : {1.0f / 32.0f, 1.0f / 60.0f, 1.0f / 90.0f, 1.0f / 144.0f, 1.0f / 240.0f}) {
        BallsWorld w(dt);
        BallSpawnerManager* s = w.AddSpawner(5, {1, 2, 0});
        ReleaseProbe* probe = AddProbe(w);
        EXPECT_EQ(s->CurBallSpawnerState, BallSpawnerState::Idle);
        const uint64_t start = w.GetScene().GetTime().physicsStepCount;
        s->StartSpawning();
        ReleaseFrames(w, s, static_cast<int>(0.6f / dt));
        EXPECT_EQ(probe->StepsSince(start), (std::vector<int>{5, 10, 15, 20, 25})) << "frame step " << dt;
        EXPECT_EQ(s->CurBallSpawnerState, BallSpawnerState::Done);
        EXPECT_EQ(s->CurSpawnCt, 5);
    }
}

TEST(Spawner, BallsStartInABandUnderTheSpawnerTurnedAboutZOnly) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(12, {1, 2, 0});
    ReleaseProbe* probe = AddProbe(w);
    s->StartSpawning();
    w.Step(60);
    ASSERT_EQ(probe->releases.size(), 12u);
    float minX = 10, maxX = -10;
    for (const ReleaseProbe::Release& r : probe->releases) {
        EXPECT_NEAR(r.position.x, 1.0f, 0.25f + 1e-6f);
        EXPECT_FLOAT_EQ(r.position.y, 2.0f);
        EXPECT_FLOAT_EQ(r.position.z, 0.0f);
        if (glm::angle(r.rotation) > 1e-3f) {
            EXPECT_NEAR(std::abs(glm::axis(r.rotation).z), 1.0f, 1e-4f);
        }
        EXPECT_EQ(r.parent, &w.Registry->GameObject());
        minX = std::min(minX, r.position.x);
        maxX = std::max(maxX, r.position.x);
    }
    EXPECT_GT(maxX - minX, 0.1f);  // the offsets are random, not all the same
}

TEST(Spawner, ReleasesNothingUntilStarted) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(5);
    const float initTime = s->LastSpawnTime;
    w.Step(100);
    s->Init(w.Hub);  // already Idle: nothing changes, not even the time
    EXPECT_EQ(s->LastSpawnTime, initTime);
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
    EXPECT_EQ(s->CurBallSpawnerState, BallSpawnerState::Idle);
}

TEST(Spawner, StartingTwiceDoesNotDelayTheNextBall) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(2);
    ReleaseProbe* probe = AddProbe(w);
    const uint64_t start = w.GetScene().GetTime().physicsStepCount;
    s->StartSpawning();
    w.Step(2);
    s->StartSpawning();
    ReleaseFrames(w, s, 10);
    EXPECT_EQ(probe->StepsSince(start), (std::vector<int>{5, 10}));  // counted from the first start
}

TEST(Spawner, LongFramesReleaseOneBallEach) {
    BallsWorld w(0.25f);  // a quarter second per frame: two and a half gaps
    BallSpawnerManager* s = w.AddSpawner(3);
    s->StartSpawning();
    EXPECT_EQ(ReleaseFrames(w, s, 5), (std::vector<int>{1, 2, 3}));
}

TEST(Spawner, ZeroBallsIsDoneOnTheFirstFrame) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(0);
    s->StartSpawning();
    EXPECT_FALSE(s->IsFinishedSpawning());
    w.Step();
    EXPECT_TRUE(s->IsFinishedSpawning());
    EXPECT_TRUE(w.Registry->AllBallMgrs.empty());
}

TEST(Spawner, StartingAgainWhenDoneReleasesNothingMore) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(1);
    s->StartSpawning();
    w.Step(5);
    ASSERT_TRUE(s->IsFinishedSpawning());
    s->StartSpawning();
    EXPECT_FALSE(s->IsFinishedSpawning());
    w.Step(10);
    EXPECT_TRUE(s->IsFinishedSpawning());
    EXPECT_EQ(w.Registry->AllBallMgrs.size(), 1u);
}

}  // namespace
}  // namespace rc::test
