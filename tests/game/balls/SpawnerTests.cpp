#include <vector>

#include <gtest/gtest.h>

#include "BallsWorld.h"

namespace rc::test {
namespace {

// Frames (of 1/32 s) after StartSpawning in which the registry gained a ball.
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

TEST(Spawner, ReleasesItsCountOneGapApartThenIsDone) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(5, {1, 2, 0});
    EXPECT_EQ(s->CurBallSpawnerState, BallSpawnerState::Idle);
    s->StartSpawning();
    // 0.1 s is 3.2 frames of 1/32 s: each ball comes on the fourth frame after the last.
    EXPECT_EQ(ReleaseFrames(w, s, 30), (std::vector<int>{4, 8, 12, 16, 20}));
    EXPECT_EQ(s->CurBallSpawnerState, BallSpawnerState::Done);
    EXPECT_EQ(s->CurSpawnCt, 5);
}

TEST(Spawner, BallsStartInABandUnderTheSpawnerTurnedAboutZOnly) {
    BallsWorld w;
    BallSpawnerManager* s = w.AddSpawner(12, {1, 2, 0});
    s->StartSpawning();
    float minX = 10, maxX = -10;
    size_t seen = 0;
    for (int f = 0; f < 60; ++f) {
        w.Step();
        if (w.Registry->AllBallMgrs.size() == seen) continue;
        seen = w.Registry->AllBallMgrs.size();
        // Checked in the frame of its release, before any physics step moves it.
        SceneObject& ball = w.Registry->AllBallMgrs.back()->GameObject();
        const glm::vec3 p = ball.GetTransform().Position();
        EXPECT_NEAR(p.x, 1.0f, 0.25f + 1e-6f);
        EXPECT_FLOAT_EQ(p.y, 2.0f);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        const glm::vec3 axis = glm::axis(ball.GetTransform().Rotation());
        if (glm::angle(ball.GetTransform().Rotation()) > 1e-3f) {
            EXPECT_NEAR(std::abs(axis.z), 1.0f, 1e-4f);
        }
        EXPECT_EQ(ball.Parent(), &w.Registry->GameObject());
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_EQ(seen, 12u);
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
    s->StartSpawning();
    w.Step(2);
    s->StartSpawning();
    EXPECT_EQ(ReleaseFrames(w, s, 10), (std::vector<int>{2, 6}));  // frames 4 and 8 after the first start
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
