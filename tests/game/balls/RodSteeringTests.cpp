/*
 * Checks the push a nearby rod gives a ball, with no scene: positions, velocities and rods go in
 * as plain vectors and a force comes out. Together the cases pin down one rule: take the nearest
 * particle within the gap, normalise the segment to the next particle, add an upward offset,
 * normalise again and scale, then drop the force if the ball already travels that way. The static
 * Steer serves single balls. The closing tests load rods with SetRods and compare the instance
 * methods with a plain scan and with Steer.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/balls/RodSteering.h"
#include "platform/core/Random.h"

namespace rc::test {
namespace {

// Each component of a unit vector at 45 degrees; at the default magnitude of 20 it gives the
// 14.142 expected below.
constexpr float kInvSqrt2 = 0.70710678f;

// A rod drawn along +x through the origin: particles at x = -1, -0.5, 0, 0.5, 1.
RodPositions RodAlongX() {
    // The outer braces are the list of rods, so this is one rod of five particles.
    return {{{-1, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}};
}

// The default tolerance suits expected values written to three decimals, such as 14.142 for
// 14.14214.
void ExpectVec(const glm::vec3& got, const glm::vec3& want, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// The middle particle is nearest at 0.5. Its segment to the next particle normalises to (1, 0, 0),
// the offset makes that (1, 1, 0), and normalising and scaling by 20 gives (14.142, 14.142, 0).
TEST(Steering, BallAtRestBesideARodIsPushedAlongItAndUp) {
    const SteeringResult r = RodSteering::Steer({0, 0.5f, 0}, {0, 0, 0}, RodAlongX(), {});
    EXPECT_TRUE(r.HasPush);
    ExpectVec(r.Force, {14.142f, 14.142f, 0});
    ExpectVec(r.PushDir, {kInvSqrt2, kInvSqrt2, 0}, 1e-5f);
}

TEST(Steering, MovingAlongThePushSwitchesItOff) {
    // The push is (0.7071, 0.7071, 0); perp is at right angles to it in the xy plane.
    const glm::vec3 push(kInvSqrt2, kInvSqrt2, 0), perp(-kInvSqrt2, kInvSqrt2, 0);
    // push and perp are unit vectors at right angles, so weights of cosine and sqrt(1 - cosine²)
    // give a direction of length 1 whose dot product with the push is exactly the cosine asked
    // for. Speed then scales the length without changing that dot product.
    auto along = [&](float cosine, float speed) {
        return (push * cosine + perp * std::sqrt(1.0f - cosine * cosine)) * speed;
    };
    struct Case {
        const char* name;
        glm::vec3 velocity;
        bool pushed;
    } cases[] = {
        {"rolling +x at 2", {2, 0, 0}, false},  // dot 0.7071
        {"rolling -x at 2", {-2, 0, 0}, true},
        {"falling straight down", {0, -3, 0}, true},
        {"dot just above 0.15", along(0.16f, 2.0f), false},
        {"dot just below 0.15", along(0.14f, 2.0f), true},
        {"along the push at 0.09", push * 0.09f, true},  // too slow to count as travelling
        {"along the push at 0.11", push * 0.11f, false},
    };
    for (const Case& c : cases) {
        const SteeringResult r = RodSteering::Steer({0, 0.5f, 0}, c.velocity, RodAlongX(), {});
        // HasPush stays true even where the force is switched off: it reports that a rod segment
        // was found, not that a force acts.
        EXPECT_TRUE(r.HasPush) << c.name;
        ExpectVec(r.Force, c.pushed ? glm::vec3(14.142f, 14.142f, 0) : glm::vec3(0.0f));
        // ExpectVec does not print the case, so the first failing row ends the test here with its
        // name.
        if (::testing::Test::HasFailure()) FAIL() << c.name;
    }
}

// The offset is added to a unit segment, so the slope of the rod decides the tilt. Falling at 45
// degrees gives (0.707, -0.707) + (0, 1) = (0.707, 0.293), which is 22.5 degrees above horizontal.
// Straight down cancels the offset exactly, and normalising the zero sum leaves no force.
TEST(Steering, PushFollowsTheDrawingDirectionTiltedUp) {
    struct Case {
        const char* name;
        glm::vec3 next;  // the particle after the one beside the ball
        float degreesAboveHorizontal;
        float sign;  // +1 pushes toward +x
        bool vanishes;
    } cases[] = {
        {"drawn toward +x", {1, 0, 0}, 45.0f, 1, false},
        {"drawn toward -x", {-1, 0, 0}, 45.0f, -1, false},
        {"falling at 45 degrees", {1, -1, 0}, 22.5f, 1, false},
        {"drawn straight down", {0, -1, 0}, 0, 0, true},
    };
    for (const Case& c : cases) {
        // The ball sits 0.3 above the first particle, which is the nearest in each case, so c.next
        // alone sets the segment.
        const RodPositions rods = {{{0, 0, 0}, c.next, c.next * 2.0f}};
        const SteeringResult r = RodSteering::Steer({0, 0.3f, 0}, {0, 0, 0}, rods, {});
        EXPECT_TRUE(r.HasPush) << c.name;
        if (c.vanishes) {
            ExpectVec(r.Force, glm::vec3(0.0f));
            continue;
        }
        const float a = glm::radians(c.degreesAboveHorizontal);
        ExpectVec(r.Force, glm::vec3(c.sign * std::cos(a), std::sin(a), 0) * 20.0f);
    }
}

TEST(Steering, EqualDistancesGoToTheEarlierRodThenTheEarlierParticle) {
    // Two rods, each with a particle 0.5 from the ball: the first rod listed steers.
    const std::vector<glm::vec3> rightward = {{0, 0.5f, 0}, {1, 0.5f, 0}};
    const std::vector<glm::vec3> leftward = {{0, -0.5f, 0}, {-1, -0.5f, 0}};
    ExpectVec(RodSteering::Steer({0, 0, 0}, {0, 0, 0}, {rightward, leftward}, {}).Force,
              {14.142f, 14.142f, 0});
    ExpectVec(RodSteering::Steer({0, 0, 0}, {0, 0, 0}, {leftward, rightward}, {}).Force,
              {-14.142f, 14.142f, 0});

    // One rod whose particles 0 and 2 are both 0.5 away: particle 0 (segment to particle 1)
    // steers; particle 2 would give a zero push (its segment points straight down).
    const RodPositions rod = {{{-0.5f, 0, 0}, {0, -3, 0}, {0.5f, 0, 0}, {0.5f, -3, 0}}};
    // The result is (rod index, particle index).
    EXPECT_EQ(RodSteering::FindNearest({0, 0, 0}, rod, 1.0f), glm::ivec2(0, 0));
    // Repeats Steer's two normalisations: the segment is about (0.164, -0.986), the offset lifts
    // it to (0.164, 0.014), and the final push is nearly level at about (19.9, 1.65).
    const glm::vec3 seg = RodSteering::Normalize(glm::vec3(0.5f, -3, 0));
    ExpectVec(RodSteering::Steer({0, 0, 0}, {0, 0, 0}, rod, {}).Force,
              RodSteering::Normalize(seg + glm::vec3(0, 1, 0)) * 20.0f, 1e-4f);

    // A strictly nearer particle later on wins.
    EXPECT_EQ(RodSteering::FindNearest({0.4f, 0, 0}, rod, 1.0f), glm::ivec2(0, 2));
}

// The balls are at rest, so the travelling rule cannot cancel a force, and HasPush and a non-zero
// force have to agree. Distance is compared with <=: a gap of 0 still accepts a particle at
// distance 0, while a negative gap accepts none.
TEST(Steering, ReachEndsAtTheDetectionGapInclusive) {
    const RodPositions rods = {{{0, 1, 0}, {1, 1, 0}}};
    struct Case {
        glm::vec3 ball;
        float gap;
        bool steered;
    } cases[] = {
        {{0, 0, 0}, 1.0f, true},                                  // exactly at the gap
        {{0, -0.001f, 0}, 1.0f, false},                           // just beyond
        {{0, -0.5f, 0}, 1.5f, true},                              // a wider gap from the component's field
        {{0, 0.9f, 0}, 0.05f, false},   {{0, 1, 0}, 0.0f, true},  // on the particle with no reach at all
        {{0, 1, 0}, -1.0f, false},
    };
    for (const Case& c : cases) {
        SteeringParams p;
        p.DetectionGap = c.gap;
        const SteeringResult r = RodSteering::Steer(c.ball, {0, 0, 0}, rods, p);
        EXPECT_EQ(r.HasPush, c.steered) << c.ball.y << " gap " << c.gap;
        EXPECT_EQ(glm::length(r.Force) > 0.0f, c.steered) << c.ball.y << " gap " << c.gap;
    }
}

// Particles 0 and 1 are equally near and the earlier one wins, leaving a segment of zero length.
// It normalises to zero, so only the upward offset remains, scaled to 20. Had particle 1 won, the
// push would lean toward +x.
TEST(Steering, CoincidentParticlesPushStraightUp) {
    const RodPositions rods = {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}};
    const SteeringResult r = RodSteering::Steer({-0.2f, 0.1f, 0}, {0, 0, 0}, rods, {});
    EXPECT_TRUE(r.HasPush);
    ExpectVec(r.Force, {0, 20, 0}, 1e-5f);
}

// The last particle is nearest to both balls, at 0 and about 0.36, but has no following particle
// to form a segment. FindNearest may still return such a particle, so Steer has to handle that
// index.
TEST(Steering, TheLastParticleNeverSteers) {
    const RodPositions rods = {{{-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}}};
    for (glm::vec3 ball : {glm::vec3(0, 0, 0), glm::vec3(0.3f, 0.2f, 0)}) {
        const SteeringResult r = RodSteering::Steer(ball, {0, 0, 0}, rods, {});
        EXPECT_FALSE(r.HasPush);
        EXPECT_EQ(r.Force, glm::vec3(0.0f));
    }
    // A one-particle rod has only a last particle.
    EXPECT_FALSE(RodSteering::Steer({0, 0, 0}, {0, 0, 0}, {{{0, 0.1f, 0}}}, {}).HasPush);
}

TEST(Steering, TuningFieldsScaleAndTiltThePush) {
    SteeringParams p;
    p.BallSlideForceMag = 5.0f;
    // Without the offset the push is the bare segment direction, (1, 0, 0) times 5.
    p.OffsetDir = {0, 0, 0};
    ExpectVec(RodSteering::Steer({0, 0.5f, 0}, {0, 0, 0}, RodAlongX(), p).Force, {5, 0, 0}, 1e-5f);
}

TEST(Steering, NoRodsOrNoneInReachGiveNoPush) {
    EXPECT_FALSE(RodSteering::Steer({0, 0, 0}, {0, 0, 0}, {}, {}).HasPush);
    // Two rods without particles: a list that is not empty can still offer nothing to steer by.
    EXPECT_FALSE(RodSteering::Steer({0, 0, 0}, {0, 0, 0}, {{}, {}}, {}).HasPush);
    EXPECT_EQ(RodSteering::Steer({0, 3, 0}, {0, 0, 0}, RodAlongX(), {}).Force, glm::vec3(0.0f));
}

// The cut-off length lies between 0.000005 and 0.00002. Returning zero below it avoids dividing by
// almost nothing, and lets coincident particles and cancelled offsets pass through Steer.
TEST(Steering, NormalizeZeroesTinyVectors) {
    EXPECT_EQ(RodSteering::Normalize({0.000005f, 0, 0}), glm::vec3(0.0f));
    ExpectVec(RodSteering::Normalize({0, 0.00002f, 0}), {0, 1, 0}, 1e-6f);
    ExpectVec(RodSteering::Normalize({3, 4, 0}), {0.6f, 0.8f, 0}, 1e-6f);
}

// The rule as written: every particle of every rod in order, the first strictly nearer wins.
glm::ivec2 PlainNearest(const glm::vec3& ball, const RodPositions& rods, float gap) {
    // A negative x means nothing found yet, and bestD has no meaning until then.
    glm::ivec2 best(-1, -1);
    float bestD = 0;
    for (size_t i = 0; i < rods.size(); ++i)
        for (size_t j = 0; j < rods[i].size(); ++j) {
            const glm::vec3 d = rods[i][j] - ball;
            const float dist = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // The gap test is inclusive, while the strict < keeps the earlier particle when
            // distances are equal.
            if (dist <= gap && (best.x < 0 || dist < bestD)) {
                best = glm::ivec2(int(i), int(j));
                bestD = dist;
            }
        }
    return best;
}

TEST(Steering, SkippingFarRunsFindsWhatAFullScanFinds) {
    // Rods longer than one run, on a coarse grid so that equal distances are common.
    Random rng(11);
    // Quarter steps are exact in binary, even after repeated addition, so mirrored positions give
    // bit-identical distances and real ties.
    auto grid = [&](float lo, float hi) { return std::round(rng.Range(lo, hi) * 4.0f) / 4.0f; };
    int found = 0, ties = 0;
    for (int trial = 0; trial < 200; ++trial) {
        RodPositions rods(static_cast<size_t>(rng.Range(1, 4)));
        for (auto& rod : rods) {
            // Lengths run from a single particle to several runs, so rods shorter than a run and
            // partly filled last runs both occur.
            const int n = rng.Range(1, 3 * RodSteering::kRun + 5);
            glm::vec3 p(grid(-3, 3), grid(-3, 3), 0);
            for (int k = 0; k < n; ++k) {
                rod.push_back(p);
                p += glm::vec3(grid(-0.5f, 0.5f), grid(-0.5f, 0.5f), 0);
            }
        }
        RodSteering steering;
        steering.SetRods(rods);
        for (int b = 0; b < 20; ++b) {
            const glm::vec3 ball(grid(-3, 3), grid(-3, 3), 0);
            const float gap = rng.Range(0.0f, 1.5f);
            const glm::ivec2 want = PlainNearest(ball, rods, gap);
            ASSERT_EQ(steering.FindNearest(ball, gap), want) << "trial " << trial << " ball " << b;
            if (want.x >= 0) ++found;
            // Count balls with another particle at the same best distance.
            if (want.x >= 0) {
                const float d = glm::distance(rods[size_t(want.x)][size_t(want.y)], ball);
                int same = 0;
                for (const auto& rod : rods)
                    for (const auto& q : rod) same += glm::distance(q, ball) == d;
                ties += same > 1;
            }
        }
    }
    // Out of 4000 queries; without this floor the comparison could pass on misses alone.
    EXPECT_GT(found, 1000);
    EXPECT_GT(ties, 100);  // the ordering of equal distances was exercised
}

TEST(Steering, SteerAllMatchesOneBallAtATime) {
    const RodPositions rods = RodAlongX();
    const std::vector<glm::vec3> pos = {{0, 0.5f, 0}, {0, 3, 0}, {-0.6f, -0.4f, 0}};
    const std::vector<glm::vec3> vel = {{2, 0, 0}, {0, 0, 0}, {-1, 0, 0}};
    // Filled with 9 so that a skipped entry shows. The three balls cover a force cancelled by
    // travel, no rod in reach, and an active push; the first two must be overwritten with zero.
    std::vector<glm::vec3> forces(3, glm::vec3(9.0f));
    RodSteering steering;
    steering.SetRods(rods);
    steering.SteerAll(pos, vel, {}, forces);
    for (size_t i = 0; i < pos.size(); ++i)
        EXPECT_EQ(forces[i], RodSteering::Steer(pos[i], vel[i], rods, {}).Force);
}

}  // namespace
}  // namespace rc::test
