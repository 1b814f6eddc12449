/*
 * Checks how a rod takes shape while the finger is still down: which samples become points, what
 * path and rest length each rebuild gives, and which scene objects appear and where they hang.
 * Strokes come through the fixture's pointer helpers, or through SampleAt where a test needs an
 * exact position. The later tests turn to state that outlives a single stroke: a handler builds
 * one rod only, and it ignores a stroke that began before it existed.
 */
#include <cmath>
#include <limits>

#include "DrawingFixture.h"

namespace rc::test {
namespace {

using RodBuilder = DrawingFixture;

// Sample at a world point by hand (the controller would have refreshed the position first).
void SampleAt(DrawRod& rod, DrawPoints& dp, glm::vec3 p) {
    // The position has to be in place before the next call, which takes its sample from there.
    dp.CurrentMousePosition = p;
    rod.CalculateMinimumDisplacement();
}

// Follows one stroke through its first three points. The first creates a rod without length, the
// second gives it a straight shape, and the third bends it.
TEST_F(RodBuilder, SamplesStrictlyBeyondTheSpacingAndRebuildsTheRodAtEverySample) {
    Press({1.0f, 1.0f});
    ASSERT_EQ(rod->PositionPoints.size(), 1u);
    ASSERT_TRUE(rod->active_Rod);
    EXPECT_TRUE(rod->CurrentRodCreated);
    EXPECT_FALSE(rod->CanDrawRod);
    EXPECT_FALSE(rod->active_Rod->Enabled());
    EXPECT_EQ(rod->active_Rod->GetRestLength(), 0.0f) << "one sample gives no shape";
    // Press frame: one point step adds the point, three more find no travel.
    EXPECT_EQ(haptics->Count(HapticType::HeavyImpact), 1);
    EXPECT_EQ(haptics->Count(HapticType::Selection), 3);
    haptics->Clear();

    // Exactly the spacing away adds nothing; just beyond it adds a point.
    const glm::vec3 last = rod->LastCachedPos;
    const glm::vec3 next = last + glm::vec3(0.3f, 0.0f, 0.0f);
    // Setting the spacing to the computed distance makes the two exactly equal. A literal 0.3
    // might differ in the last bit, since next is itself a rounded sum.
    rs->RopeMinimumDrawDistance = glm::distance(next, last);
    SampleAt(*rod, *dp, next);
    EXPECT_EQ(rod->PositionPoints.size(), 1u);
    EXPECT_EQ(haptics->Count(HapticType::Selection), 1);
    // One float step less, and the same sample now lies beyond the spacing. A heavy pulse marks an
    // accepted sample, a selection pulse a refused one.
    rs->RopeMinimumDrawDistance = std::nextafter(rs->RopeMinimumDrawDistance, 0.0f);
    SampleAt(*rod, *dp, next);
    ASSERT_EQ(rod->PositionPoints.size(), 2u);
    EXPECT_EQ(haptics->Count(HapticType::HeavyImpact), 1);

    const auto& two = rod->active_blueprint->Path().Points();
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].name, "start");
    EXPECT_EQ(two[1].name, "end");
    EXPECT_NEAR(glm::distance(two[0].outTangent, glm::vec3(0.1f, 0.0f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_EQ(two[0].outTangent, two[1].outTangent) << "the last point takes the final segment's direction";
    // Opposite tangents let the curve pass through the point without a kink.
    EXPECT_EQ(two[1].inTangent, -two[1].outTangent);
    EXPECT_EQ(two[0].filter, 0xFFFF0001u);
    EXPECT_FLOAT_EQ(two[0].mass, 0.1f);
    EXPECT_FLOAT_EQ(two[0].rotationalMass, 0.01f);
    const float firstLength = rod->active_Rod->GetRestLength();
    EXPECT_NEAR(firstLength, 0.3f, 1e-3f);

    // The new point is turned so that its +x runs along the stroke.
    const Transform& t = rod->PositionPoints[1]->GetTransform();
    EXPECT_NEAR(glm::distance(t.Right(), glm::vec3(1.0f, 0.0f, 0.0f)), 0.0f, 1e-5f);

    // The stroke turns a right angle here, which tests the point directions and the naming of
    // inner points.
    SampleAt(*rod, *dp, next + glm::vec3(0.0f, 0.4f, 0.0f));
    // Fetched anew from the builder, since the sample above rebuilt the rod; the earlier reference
    // should not be read past that point.
    const auto& three = rod->active_blueprint->Path().Points();
    ASSERT_EQ(three.size(), 3u);
    // The point that was the end in the previous build has become an inner one and is named by its
    // index.
    EXPECT_EQ(three[1].name, "cp_1");
    EXPECT_EQ(three[2].name, "end");
    EXPECT_EQ(rod->active_blueprint->Groups().size(), 3u);
    // The two segments add up to 0.7. The wide tolerance is there because a smooth curve rounds
    // the corner instead of following both straight lines.
    EXPECT_NEAR(rod->active_Rod->GetRestLength(), firstLength + 0.4f, 0.05f);
    EXPECT_NEAR(glm::distance(rod->PositionPoints[2]->GetTransform().Right(), glm::vec3(0.0f, 1.0f, 0.0f)),
                0.0f, 1e-5f);
    EXPECT_NE(rod->active_Rod->GetSolver(), nullptr);
    EXPECT_EQ(rod->CurrentRodCreated, true);
}

// A bad sample must be dropped before it becomes the reference for the next distance. Measured
// from NaN, each later distance would be NaN too, no comparison with the spacing would hold, and
// the stroke would stop growing.
TEST_F(RodBuilder, DropsSamplesThatAreNotFinitePositions) {
    Press({1.0f, 1.0f});
    SampleAt(*rod, *dp, {1.5f, 1.0f, 0.0f});
    ASSERT_EQ(rod->PositionPoints.size(), 2u);
    const float length = rod->active_Rod->GetRestLength();
    const float inf = std::numeric_limits<float>::infinity();
    for (glm::vec3 bad : {glm::vec3(std::nanf(""), 1, 0), glm::vec3(inf, 1, 0), glm::vec3(1, -inf, 0)}) {
        // Cleared for each value, so the message found must come from this sample.
        engine->GetLog().Clear();
        SampleAt(*rod, *dp, bad);
        EXPECT_EQ(rod->PositionPoints.size(), 2u);
        EXPECT_TRUE(engine->GetLog().Contains("stroke sample dropped"));
    }
    // Exact equality is meant: a dropped sample leaves the rod's shape alone.
    EXPECT_EQ(rod->active_Rod->GetRestLength(), length);
    SampleAt(*rod, *dp, {2.0f, 1.0f, 0.0f});
    EXPECT_EQ(rod->PositionPoints.size(), 3u) << "the stroke goes on from its last good sample";
    EXPECT_TRUE(std::isfinite(rod->active_Rod->GetRestLength()));
}

// The names and parents are part of what is tested. The rod hangs under the solver and the points
// under their holder, while the stroke's own two markers have no parent.
TEST_F(RodBuilder, NamesItsObjectsAndKeepsThemInTheHandler) {
    DrawWithoutRelease(Line({-1.0f, 0.5f}, {1.0f, 0.5f}, 0.1f));
    SceneObject* rodObject = rs->ActiveRodTransform.Get();
    ASSERT_NE(rodObject, nullptr);
    EXPECT_EQ(rodObject->Name(), "Rod Transform - 0");
    EXPECT_EQ(rodObject->Parent(), &rs->solver->GameObject());
    ASSERT_GE(rod->PositionPoints.size(), 3u);
    for (size_t i = 0; i < rod->PositionPoints.size(); ++i) {
        EXPECT_EQ(rod->PositionPoints[i]->Name(), "Position Point " + std::to_string(i));
        EXPECT_EQ(rod->PositionPoints[i]->Parent(), rs->RopePointsHolder.Get());
    }
    EXPECT_EQ(dp->StartPointTransform->Name(), "Start Point");
    EXPECT_EQ(dp->EndPointTransform->Name(), "End Point");
    EXPECT_EQ(dp->StartPointTransform->Parent(), nullptr);
    // The record's start marker sits where the stroke began, at the being-drawn scale.
    RodInfo* info = rod->active_Rod_Info.Get();
    ASSERT_TRUE(info && info->StartDisplayMesh);
    EXPECT_NEAR(glm::distance(info->StartDisplayMesh->GetTransform().Position(),
                              dp->StartPointTransform->GetTransform().Position()),
                0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(info->StartDisplayMesh->GetTransform().LocalScale().x, rs->RopeEndsInactiveScale);
}

// The press lies about 0.14 from the origin and adds no point. The move to about 0.81 does, so the
// stroke starts there, without a second press.
TEST_F(RodBuilder, APressNearTheOriginWaitsUntilTheFingerLeavesIt) {
    Press({0.1f, 0.1f});
    EXPECT_TRUE(rod->PositionPoints.empty());
    EXPECT_FALSE(rod->CurrentRodCreated);
    MoveTo({0.8f, 0.1f});
    EXPECT_EQ(rod->PositionPoints.size(), 1u);
    EXPECT_TRUE(rod->CurrentRodCreated);
}

// A handler makes one rod. A later stroke still collects points and pulses but creates no rod
// object, and its release adds nothing to the list.
TEST_F(RodBuilder, ASecondStrokeSpawnsPointsButNoRod) {
    DrawWithoutRelease(Line({-1.5f, 0.0f}, {1.5f, 0.0f}, 0.1f));
    Release();
    Frames(5);
    ASSERT_EQ(rod->SpawnedRodsInfo.size(), 2u) << "retained, and listed by both finish requests";
    // Counted so that a second rod object under the solver would be noticed even if the builder
    // held no reference to it.
    const size_t before = rs->solver->GameObject().Children().size();
    haptics->Clear();

    DrawWithoutRelease(Line({-1.5f, -2.0f}, {1.5f, -2.0f}, 0.1f));
    EXPECT_GE(rod->PositionPoints.size(), 5u);
    // Numbering starts at 0 again, so the points of the first stroke are no longer in the list.
    EXPECT_EQ(rod->PositionPoints.front()->Name(), "Position Point 0");
    EXPECT_FALSE(rod->CurrentRodCreated);
    EXPECT_FALSE(rod->active_Rod);
    EXPECT_EQ(rs->solver->GameObject().Children().size(), before);
    EXPECT_GE(haptics->Count(HapticType::HeavyImpact), 5) << "pulses go on in the spent state";
    Release();
    Frames(5);
    EXPECT_EQ(rod->SpawnedRodsInfo.size(), 2u);
}

// A new handler takes a stroke only from its press onwards. The moves below carry on an old press,
// so they leave no points, and the release has nothing to finish.
TEST_F(RodBuilder, AStrokeBegunBeforeTheHandlerWasMadeBuildsNothing) {
    DrawWithoutRelease(Line({-1.5f, 1.0f}, {-0.5f, 1.0f}, 0.1f));
    Sc().Destroy(handler);  // the round is rebuilt while the finger stays down
    Frame();
    MakeHandler();
    for (const glm::vec2& p : Line({-0.5f, 1.0f}, {1.5f, 1.0f}, 0.1f)) MoveTo(p);
    EXPECT_TRUE(rod->PositionPoints.empty());
    EXPECT_FALSE(rod->CurrentRodCreated);
    Release();
    Frames(5);
    EXPECT_EQ(round->GetInGameState(), InGameState::InGameDrawing) << "no stroke, no drop";

    // The next stroke is the handler's first.
    DrawWithoutRelease(Line({-1.5f, -1.0f}, {1.5f, -1.0f}, 0.1f));
    Release();
    EXPECT_GE(StepsUntilDrop(), 0);
    EXPECT_FALSE(rod->SpawnedRodsInfo.empty());
}

}  // namespace
}  // namespace rc::test
