#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "platform/rope/ChainSolver.h"
#include "platform/rope/RodBlueprint.h"

#if __has_include(<hwy/targets.h>)
#include <hwy/targets.h>
#define RC_TEST_SIMD_TARGETS 1
#endif

namespace rc::test {
namespace {

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0;
}

glm::quat RandomUnit(std::mt19937& rng) {
    std::normal_distribution<float> g(0.0f, 1.0f);
    return glm::normalize(glm::quat(g(rng), g(rng), g(rng), g(rng)));
}

// A kinked rod of n segments inside a world with one other chain before it (so the offsets are
// not zero): held and free particles and segments, orientations off unit length and on both
// sides of the short way round, rest twists, and a last sub-step's motion to take velocities
// from.
struct RodCase {
    ParticleArrays p;
    SegmentArrays s;
    ActorRecord a;

    RodCase(int n, unsigned seed, bool keepShape, ActorKind kind) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> jitter(-0.03f, 0.03f), unit(0.0f, 1.0f);
        const int p0 = 3, s0 = 2;
        p.Resize(p0 + n + 1);
        s.Resize(s0 + n);
        for (int i = 0; i < p.Size(); ++i) {
            p.positions[i] =
                glm::vec4(0.1f * i + jitter(rng), 0.05f * (i % 3) + jitter(rng), jitter(rng), 0.0f);
            p.previous[i] = p.positions[i] - glm::vec4(jitter(rng), jitter(rng), jitter(rng), 0.0f);
            p.velocities[i] = 30.0f * glm::vec4(jitter(rng), jitter(rng), jitter(rng), 0.0f);
            const float r = unit(rng);
            p.invMass[i] = r < 0.15f ? 0.0f : 0.5f + 2.0f * r;
        }
        for (int k = 0; k < s.Size(); ++k) {
            s.restLength[k] = 0.1f + jitter(rng);
            s.invRestLength[k] = 1.0f / s.restLength[k];
            const glm::quat q = RandomUnit(rng);
            s.orientation[k] = q * (1.0f + jitter(rng));
            const glm::quat before =
                glm::normalize(q * glm::quat(1.0f, jitter(rng), jitter(rng), jitter(rng)));
            s.previousOrientation[k] = unit(rng) < 0.3f ? -before : before;
            s.angularVelocity[k] = 100.0f * glm::vec3(jitter(rng), jitter(rng), jitter(rng));
            s.invInertia[k] = unit(rng) < 0.15f ? 0.0f : 20.0f + 200.0f * unit(rng);
            s.restDarboux[k] =
                glm::normalize(glm::quat(1.0f, 3.0f * jitter(rng), 3.0f * jitter(rng), jitter(rng)));
        }
        auto bp = std::make_shared<RodBlueprint>();
        bp->SetKeepInitialShape(keepShape);
        a.blueprint = bp;
        a.kind = kind;
        a.particleOffset = p0;
        a.particleCount = n + 1;
        a.segmentOffset = s0;
        a.segmentCount = n;
        a.stretchCompliance = 1e-7f;
        a.bendCompliance = 1e-6f;
        ChainSolver::PrepareStep(p, s, a, 0.0025f);
    }
};

// The SIMD batches against the plain per-constraint loops over a prediction, several sub-steps
// (stretch-shear, bend-twist, then edges with the velocities and the next prediction) and a last
// edge solve with the velocity update: the same bits for every rod length (full batches and leftovers at 4
// and 8 lanes), both parity orders, with and without a rest shape, and for the velocity passes of rods and
// ropes.
void ExpectLanesMatchThePlainLoops() {
    const glm::vec3 gravity(0.0f, -9.81f, 0.0f);
    for (ActorKind kind : {ActorKind::Rod, ActorKind::Rope}) {
        for (bool keepShape : {true, false}) {
            for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 31, 33, 64, 100, 257}) {
                SCOPED_TRACE(::testing::Message() << (kind == ActorKind::Rod ? "rod" : "rope") << " segments "
                                                  << n << (keepShape ? " keeping its shape" : " straight"));
                RodCase plain(n, 11u + n, keepShape, kind), lanes(n, 11u + n, keepShape, kind);
                auto expectSame = [&](const char* after) {
                    SCOPED_TRACE(after);
                    EXPECT_TRUE(SameBits(plain.p.positions, lanes.p.positions));
                    EXPECT_TRUE(SameBits(plain.p.previous, lanes.p.previous));
                    EXPECT_TRUE(SameBits(plain.p.velocities, lanes.p.velocities));
                    EXPECT_TRUE(SameBits(plain.s.orientation, lanes.s.orientation));
                    EXPECT_TRUE(SameBits(plain.s.previousOrientation, lanes.s.previousOrientation));
                    EXPECT_TRUE(SameBits(plain.s.angularVelocity, lanes.s.angularVelocity));
                };
                auto flipSome = [](RodCase& c) {
                    for (int k = 0; k < c.s.Size(); k += 3) c.s.orientation[k] = -c.s.orientation[k];
                };
                rodkernels::RodScratch scratch;
                // Edges (rods), then the velocity pass with or without the next prediction.
                auto moveOn = [&](bool predict) {
                    ChainSolver::SolveEdgesAndMove(plain.p, plain.s, plain.a, gravity, 0.0025f, 0.05f,
                                                   predict, nullptr);
                    ChainSolver::SolveEdgesAndMove(lanes.p, lanes.s, lanes.a, gravity, 0.0025f, 0.05f,
                                                   predict, &scratch);
                };
                ChainSolver::Predict(plain.p, plain.s, plain.a, gravity, 0.0025f, 0.05f, false);
                ChainSolver::Predict(lanes.p, lanes.s, lanes.a, gravity, 0.0025f, 0.05f, true);
                expectSame("the prediction");
                for (int substep = 0; substep < 4; ++substep) {
                    const bool reverse = (substep & 1) != 0;
                    if (kind == ActorKind::Rod) {
                        ChainSolver::SolveRod(plain.p, plain.s, plain.a, reverse, nullptr);
                        ChainSolver::SolveRod(lanes.p, lanes.s, lanes.a, reverse, &scratch);
                    }
                    // q and -q are the same turn: the velocity passes must take the short way round.
                    if (substep == 2) {
                        flipSome(plain);
                        flipSome(lanes);
                    }
                    moveOn(true);
                }
                expectSame("four sub-steps");
                flipSome(plain);
                flipSome(lanes);
                moveOn(false);
                expectSame("the last velocity update");
            }
        }
    }
}

// Every instruction set this machine can run (the kernels fall back to the widest they were built
// for), so the 4-lane forms that phones use are checked here too.
TEST(RodKernels, LanesMatchThePlainLoopsBitForBit) {
    if (!rodkernels::Available()) GTEST_SKIP() << "no SIMD kernels in this build";
#if defined(RC_TEST_SIMD_TARGETS)
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        ExpectLanesMatchThePlainLoops();
    }
    hwy::SetSupportedTargetsForTest(0);
#else
    ExpectLanesMatchThePlainLoops();
#endif
}

}  // namespace
}  // namespace rc::test
