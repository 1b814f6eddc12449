#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "RopeTestWorld.h"

namespace rc::test {
namespace {

glm::vec3 P(const RopeWorld& w, int i) {
    return glm::vec3(w.GetPositions()[i]);
}

// Distance from a point to the actor's current polyline.
float DistanceToChain(const RopeWorld& w, ActorId a, const glm::vec3& x) {
    const auto idx = w.GetSolverIndices(a);
    float best = 1e30f;
    for (size_t k = 0; k + 1 < idx.size(); ++k) {
        const glm::vec3 p0 = P(w, idx[k]), p1 = P(w, idx[k + 1]);
        const glm::vec3 d = p1 - p0;
        const float t = std::clamp(glm::dot(x - p0, d) / glm::dot(d, d), 0.0f, 1.0f);
        best = std::min(best, glm::length(x - (p0 + t * d)));
    }
    return best;
}

float ChainLength(const RopeWorld& w, ActorId a) {
    const auto idx = w.GetSolverIndices(a);
    float len = 0.0f;
    for (size_t k = 0; k + 1 < idx.size(); ++k) len += glm::length(P(w, idx[k + 1]) - P(w, idx[k]));
    return len;
}

std::vector<glm::vec3> Line(const glm::vec3& from, const glm::vec3& to, int points) {
    std::vector<glm::vec3> pts;
    for (int i = 0; i < points; ++i) pts.push_back(glm::mix(from, to, static_cast<float>(i) / (points - 1)));
    return pts;
}

// A rod across the given points, pinned (static, orientation held) at its first and last group.
ActorId PinnedRod(RopeTestWorld& t, const std::vector<glm::vec3>& pts, float thickness) {
    auto bp = RopeTestWorld::MakeBlueprint<RodBlueprint>(pts, 10.0f, thickness);
    const ActorId rod = t.Rope().CreateActor(ActorKind::Rod);
    t.Rope().SetBlueprint(rod, bp);
    t.Pin(rod, 0, true);
    t.Pin(rod, static_cast<int>(bp->Groups().size()) - 1, true);
    return rod;
}

// A freely bending rope pinned at both ends of a span, drawn as a parabola sagging `depth` below its
// pins from `segments` + 1 points.
ActorId PinnedSlackRope(RopeTestWorld& t, float span, float depth, int segments) {
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= segments; ++i) {
        const float x = span * static_cast<float>(i) / static_cast<float>(segments);
        pts.emplace_back(x, 4.0f * depth * x * (x - span) / (span * span), 0.0f);
    }
    auto bp = RopeTestWorld::MakeBlueprint<RopeBlueprint>(pts, 10.0f, 0.05f, 0.1f);
    const ActorId rope = t.Rope().CreateActor(ActorKind::Rope);
    t.Rope().SetBlueprint(rope, bp);
    t.Rope().SetMaxBending(rope, 1e3f);  // bends freely
    t.Pin(rope, 0, false);
    t.Pin(rope, static_cast<int>(bp->Groups().size()) - 1, false);
    return rope;
}

TEST(RodShape, ArcPinnedAtBothEndsKeepsItsShapeUnderGravity) {
    RopeTestWorld t;
    // A semicircular arch of radius 1.5 sampled like a drawn stroke.
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= 24; ++i) {
        const float a = std::numbers::pi_v<float> * (1.0f - static_cast<float>(i) / 24.0f);
        pts.emplace_back(1.5f * std::cos(a), 1.5f * std::sin(a), 0.0f);
    }
    const ActorId rod = PinnedRod(t, pts, 0.1f);
    const auto idx = t.Rope().GetSolverIndices(rod);
    std::vector<glm::vec3> rest;
    for (int i : idx) rest.push_back(P(t.Rope(), i));
    const float length = t.Rope().GetRestLength(rod);
    ASSERT_NEAR(length, 1.5f * std::numbers::pi_v<float>, 0.05f);

    t.Simulate(5.0f, 8);
    float worst = 0.0f;
    for (size_t k = 0; k < idx.size(); ++k)
        worst = std::max(worst, glm::length(P(t.Rope(), idx[k]) - rest[k]));
    EXPECT_LT(worst, 0.02f * length);
}

class BallDrop : public ::testing::TestWithParam<int> {};

TEST_P(BallDrop, ThirtyBallsNeverPassThroughAPinnedThinRod) {
    const int substeps = GetParam();
    RopeTestWorld t;
    const float rodRadius = 0.1f, ballRadius = 0.5f;
    const ActorId rod = PinnedRod(t, Line({-8, 0, 0}, {8, 0, 0}, 81), rodRadius);
    std::vector<PhysicsBody*> balls;
    for (int i = 0; i < 30; ++i) {
        const float x = -7.35f + 1.05f * static_cast<float>(i % 15);
        const float y = 3.0f + rodRadius + ballRadius + 1.2f * static_cast<float>(i / 15);
        balls.push_back(t.CreateBall({x, y, 0}, ballRadius, 1.0f));
    }
    float closest = 1e30f;
    t.Simulate(4.0f, substeps, [&] {
        for (PhysicsBody* b : balls) {
            const glm::vec3 c = b->CenterOfMass();
            if (std::abs(c.x) < 7.5f) closest = std::min(closest, DistanceToChain(t.Rope(), rod, c));
        }
    });
    // Contact may sink in by a few percent of the radii, never through.
    EXPECT_GT(closest, 0.9f * (ballRadius + rodRadius));
    for (PhysicsBody* b : balls) {
        const glm::vec3 c = b->CenterOfMass();
        if (std::abs(c.x) < 7.5f) {
            EXPECT_GT(c.y, 0.0f) << "ball at x " << c.x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SubSteps, BallDrop, ::testing::Values(1, 8));

// Bullet steps per step: one per rope sub-step (0), or one for all eight (1), the rope then
// carrying the ball through the sub-steps in between.
class RollingBall : public ::testing::TestWithParam<int> {};

TEST_P(RollingBall, RollsDownAnInclinedRodWithSteadyNormalForce) {
    RopeTestWorld t;
    t.Physics().SetBodySteps(GetParam());
    const float angle = std::numbers::pi_v<float> / 6.0f;
    const glm::vec3 down(std::cos(angle), -std::sin(angle), 0.0f);
    const glm::vec3 top(-4.0f, 2.0f, 0.0f);
    PinnedRod(t, Line(top, top + 8.0f * down, 41), 0.1f);
    const glm::vec3 normal(std::sin(angle), std::cos(angle), 0.0f);
    ColliderId id;
    PhysicsBody* ball = t.CreateBall(top + 1.0f * down + normal * 0.6f, 0.5f, 1.0f, &id);

    std::vector<float> forces;
    float elapsed = 0.0f, travelled = 0.0f, speed = 0.0f, surfaceSpeed = 0.0f;
    const glm::vec3 start = ball->CenterOfMass();
    t.Simulate(3.0f, 8, [&] {
        elapsed += RopeTestWorld::kStep;
        travelled = glm::dot(ball->CenterOfMass() - start, down);
        if (elapsed > 0.3f && travelled < 6.0f) {
            forces.push_back(t.Rope().GetColliderNormalForce(id));
            speed = glm::length(ball->LinearVelocity());
            surfaceSpeed = std::abs(ball->AngularVelocity().z) * 0.5f;
        }
    });
    ASSERT_GT(travelled, 6.0f) << "the ball should roll all the way down";
    ASSERT_GT(forces.size(), 20u);
    double mean = 0.0, var = 0.0;
    for (float f : forces) mean += f;
    mean /= forces.size();
    for (float f : forces) var += (f - mean) * (f - mean);
    const double rms = std::sqrt(var / forces.size());
    EXPECT_NEAR(mean, 9.81 * std::cos(angle), 0.1 * 9.81 * std::cos(angle));
    EXPECT_LT(rms, 0.1 * mean);
    // Rolling, not sliding: the surface speed matches the centre speed.
    EXPECT_NEAR(surfaceSpeed, speed, 0.05f * speed);
}

INSTANTIATE_TEST_SUITE_P(BodySteps, RollingBall, ::testing::Values(0, 1));

TEST(RopeAttachment, RopePinnedAtTheTopHoldsAHeavyBoxThroughADynamicAttachment) {
    RopeTestWorld t;
    const glm::vec3 top(0, 5, 0), bottom(0, 3, 0);
    auto bp = RopeTestWorld::MakeBlueprint<RopeBlueprint>(Line(top, bottom, 21), 10.0f, 0.05f, 0.1f);
    const ActorId rope = t.Rope().CreateActor(ActorKind::Rope);
    t.Rope().SetBlueprint(rope, bp);
    t.Pin(rope, 0, false);
    PhysicsBody* box = t.CreateBox(bottom - glm::vec3(0, 0.2f, 0), glm::vec3(0.2f), 5.0f);
    const AttachmentId a = t.Rope().CreateAttachment(rope);
    t.Rope().SetAttachmentGroup(a, static_cast<int>(bp->Groups().size()) - 1);
    t.Rope().SetAttachmentType(a, AttachmentType::Dynamic);
    AttachmentTarget target;
    target.body = box;
    t.Rope().SetAttachmentTarget(a, target);
    box->SetLinearVelocity(glm::vec3(1.0f, 0, 0));  // a swing as well as the load

    const float rest = t.Rope().GetRestLength(rope);
    float worstStretch = 0.0f;
    bool finite = true;
    t.Simulate(20.0f, 8, [&] {
        worstStretch = std::max(worstStretch, ChainLength(t.Rope(), rope) / rest - 1.0f);
        for (const glm::vec4& p : t.Rope().GetPositions()) finite = finite && std::isfinite(p.x + p.y + p.z);
        const glm::vec3 b = box->CenterOfMass();
        finite = finite && std::isfinite(b.x + b.y + b.z);
    });
    ASSERT_TRUE(finite);
    EXPECT_LT(worstStretch, 0.1f);
    // The box still hangs from the rope's end.
    EXPECT_NEAR(glm::length(box->CenterOfMass() - top), rest + 0.2f, 0.1f * rest);
}

// Short rods dropped at either end of static boxes turned about one or two axes come to rest
// on the face at their particles' radius: neither sinking in nor held off.
TEST(BoxContact, RodsRestOnTurnedBoxesAtTheirRadius) {
    const glm::quat turns[] = {
        glm::quat(1, 0, 0, 0), glm::angleAxis(0.4f, glm::vec3(0, 0, 1)),
        glm::angleAxis(0.3f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.5f, glm::vec3(1, 0, 0))};
    constexpr float kRadius = 0.05f;
    const glm::vec3 half(0.4f, 0.2f, 1.0f);
    for (const glm::quat& turn : turns) {
        for (float offset : {-0.25f, 0.25f}) {
            SCOPED_TRACE(::testing::Message() << "turn w " << turn.w << " offset " << offset);
            RopeTestWorld t;
            ColliderDesc c;
            c.shape = ColliderShape::Box(half);
            c.rotation = turn;
            t.Rope().AddCollider(t.Physics().CreateCollider(c), 0xFFFF0001u);
            // Along the top face, 0.1 clear of it.
            const glm::vec3 up = turn * glm::vec3(0, 1, 0), along = turn * glm::vec3(1, 0, 0);
            const glm::vec3 centre = up * (half.y + kRadius + 0.1f) + along * offset;
            auto bp = RopeTestWorld::MakeBlueprint<RodBlueprint>(
                Line(centre - 0.1f * along, centre + 0.1f * along, 3), 10.0f, kRadius);
            const ActorId rod = t.Rope().CreateActor(ActorKind::Rod);
            t.Rope().SetBlueprint(rod, bp);
            t.Simulate(1.0f, 8);
            for (int i : t.Rope().GetSolverIndices(rod)) {
                const glm::vec3 local = glm::conjugate(turn) * P(t.Rope(), i);
                EXPECT_NEAR(local.y - half.y, kRadius, 0.01f) << "particle " << i;
            }
        }
    }
}

// A slack rope pinned at both ends, started near its hanging shape, settles and stays there:
// its middle neither swings nor bounces once the start has died down.
TEST(RopeShape, SlackRopeBetweenTwoPinsHangsStill) {
    RopeTestWorld t;
    constexpr float kSpan = 2.4f, kDepth = 0.8f;
    const ActorId rope = PinnedSlackRope(t, kSpan, kDepth, 32);
    const auto idx = t.Rope().GetSolverIndices(rope);
    const int middle = idx[idx.size() / 2];
    t.Simulate(2.0f, 8);
    float lowest = 1e9f, highest = -1e9f;
    t.Simulate(4.0f, 8, [&] {
        lowest = std::min(lowest, P(t.Rope(), middle).y);
        highest = std::max(highest, P(t.Rope(), middle).y);
    });
    EXPECT_LT(highest - lowest, 0.02f * t.Rope().GetRestLength(rope));
    EXPECT_LT(highest, -0.5f * kDepth);
}

// A long slack rope (a quarter longer than the span between its pins, about 125 particles) hangs
// as deep as the catenary of its length says, and no deeper: one iteration per sub-step alone
// lets it stretch under its own weight and sag a few percent of its length too low.
TEST(RopeShape, LongSlackRopeHangsAtTheDepthOfItsCatenary) {
    RopeTestWorld t;
    constexpr float kSpan = 10.0f, kDepth = 3.1f;
    const ActorId rope = PinnedSlackRope(t, kSpan, kDepth, 64);
    const double length = t.Rope().GetRestLength(rope);
    ASSERT_GT(length, 1.2 * kSpan);
    ASSERT_GT(t.Rope().GetParticleCount(), 110);
    // length = 2 a sinh(span / 2a); the catenary hangs a (cosh(span / 2a) - 1) below its pins.
    double lo = 0.01, hi = 1000.0;
    for (int i = 0; i < 200; ++i) {
        const double a = std::sqrt(lo * hi);
        (2.0 * a * std::sinh(kSpan / (2.0 * a)) > length ? lo : hi) = a;
    }
    const double a = std::sqrt(lo * hi), sag = a * (std::cosh(kSpan / (2.0 * a)) - 1.0);
    t.Simulate(2.0f, 8);
    double deepest = 0.0, shallowest = 1e9;
    t.Simulate(3.0f, 8, [&] {
        float bottom = 1e9f;
        for (int i : t.Rope().GetSolverIndices(rope)) bottom = std::min(bottom, P(t.Rope(), i).y);
        deepest = std::max(deepest, -static_cast<double>(bottom));
        shallowest = std::min(shallowest, -static_cast<double>(bottom));
    });
    EXPECT_LT(deepest - sag, 0.01 * length) << "catenary sag " << sag;
    EXPECT_GT(shallowest - sag, -0.01 * length) << "catenary sag " << sag;
}

// A step closed after its first sub-step (the updater leaving mid-step) leaves a swinging rope
// exactly where a step of that one sub-step leaves it, and both go on alike.
TEST(RopeStepping, StepClosedEarlyEndsWhereItsLastSubstepLeftTheRope) {
    auto make = [](RopeWorld& w) {
        auto bp =
            RopeTestWorld::MakeBlueprint<RopeBlueprint>(Line({0, 0, 0}, {2, 0, 0}, 21), 10.0f, 0.05f, 0.1f);
        const ActorId rope = w.CreateActor(ActorKind::Rope);
        w.SetBlueprint(rope, bp);
        const AttachmentId a = w.CreateAttachment(rope);
        w.SetAttachmentGroup(a, 0);
        AttachmentTarget target;
        w.SetAttachmentTarget(a, target);
        for (int step = 0; step < 10; ++step) w.Step(0.02f, 4);
    };
    RopeWorld early, single;
    make(early);
    make(single);
    early.BeginStep(0.02f, 4);
    early.Substep(0.005f);
    early.EndStep();
    single.BeginStep(0.005f, 1);
    single.Substep(0.005f);
    single.EndStep();
    for (int step = 0; step < 3; ++step) {
        const auto x = early.GetPositions(), y = single.GetPositions();
        ASSERT_EQ(x.size(), y.size());
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size_bytes()), 0) << "after step " << step;
        early.Step(0.02f, 4);
        single.Step(0.02f, 4);
    }
}

}  // namespace
}  // namespace rc::test
