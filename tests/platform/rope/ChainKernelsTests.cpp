#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "RopeTestWorld.h"
#include "platform/rope/ChainSolver.h"

#if __has_include(<hwy/targets.h>)
#include <hwy/targets.h>
#define RC_TEST_SIMD_TARGETS 1
#endif

namespace rc::test {
namespace {

// Runs check once for every instruction set this machine can run (the kernels fall back to the
// widest they were built for), so the narrower lanes other machines use are checked here too.
template <class Check>
void OnEveryTarget(Check&& check) {
#if defined(RC_TEST_SIMD_TARGETS)
    for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
        SCOPED_TRACE(hwy::TargetName(target));
        hwy::SetSupportedTargetsForTest(target);
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
#else
    check();
#endif
}

bool SameBits(const void* a, const void* b, size_t bytes) {
    return std::memcmp(a, b, bytes) == 0;
}

// A wobbly rope of n segments with pinned, light and heavy particles, torn segments, and
// bends both inside and outside the maximum bending.
struct ChainCase {
    ParticleArrays p;
    SegmentArrays s;
    ActorRecord a;

    // whole: no torn segments and no compliance, so the span limits take part too.
    ChainCase(int n, unsigned seed, bool whole = false) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> jitter(-0.04f, 0.04f), unit(0.0f, 1.0f);
        p.Resize(n + 1);
        s.Resize(n);
        for (int i = 0; i <= n; ++i) {
            p.positions[i] = glm::vec4(0.1f * i + jitter(rng), jitter(rng), jitter(rng), 0.0f);
            const float r = unit(rng);
            p.invMass[i] = r < 0.15f ? 0.0f : 0.5f + 2.0f * r;
        }
        for (int k = 0; k < n; ++k) {
            s.restLength[k] = 0.1f + jitter(rng);
            s.broken[k] = unit(rng) < 0.1f ? 1 : 0;
        }
        a.kind = ActorKind::Rope;
        a.particleCount = n + 1;
        a.segmentCount = n;
        a.maxBending = 0.01f;
        a.stretchCompliance = whole ? 0.0f : 1e-7f;
        if (whole) {
            std::fill(s.broken.begin(), s.broken.end(), uint8_t{0});
            // Rest distances along the chain a little short of the particles' spread, so the
            // limits pull.
            a.arcLengths.assign(1, 0.0f);
            for (int k = 0; k < n; ++k) a.arcLengths.push_back(a.arcLengths.back() + 0.09f);
        }
        ChainSolver::PrepareStep(p, s, a, 0.0025f);
    }
};

// The SIMD batches over coordinate arrays against the plain per-constraint loops: the same
// bits for every chain length (full batches and leftovers). One scratch serves all lengths,
// longest first, so what a longer chain left in it lies past the end of each shorter one.
TEST(ChainKernels, RopeBatchesMatchThePlainLoopsBitForBit) {
    OnEveryTarget([] {
        chainkernels::ChainScratch scratch;
        for (int n : {300, 100, 73, 64, 51, 50, 49, 35, 31, 29, 26, 25, 24, 17, 16, 15, 8, 5, 3, 2, 1})
            for (bool whole : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "segments " << n << (whole ? " whole" : " torn"));
                ChainCase plain(n, 7u + n, whole), lanes(n, 7u + n, whole);
                for (int iteration = 0; iteration < 3; ++iteration) {
                    ChainSolver::SolveRope(plain.p, plain.s, plain.a, 0.0025f, nullptr);
                    ChainSolver::SolveRope(lanes.p, lanes.s, lanes.a, 0.0025f, &scratch);
                }
                EXPECT_TRUE(SameBits(plain.p.positions.data(), lanes.p.positions.data(),
                                     sizeof(glm::vec4) * (n + 1)));
                EXPECT_TRUE(SameBits(plain.s.tension.data(), lanes.s.tension.data(), sizeof(float) * n));
            }
    });
}

// A straight rope pinned at both ends one rest length apart sags and stretches: its tethers pull. Tearing
// ropes solve their tethers one by one to count loads; others in batches. Both must move the
// particles identically.
TEST(ChainKernels, TetherBatchesMatchTheLoadCountingLoop) {
    auto run = [](bool tearing) {
        RopeTestWorld t;
        auto bp = RopeTestWorld::MakeBlueprint<RopeBlueprint>({{0, 0, 0}, {1.5f, 0, 0.5f}, {3, 0, 1}}, 10.0f,
                                                              0.05f, 0.1f);
        const ActorId rope = t.Rope().CreateActor(ActorKind::Rope);
        t.Rope().SetBlueprint(rope, bp);
        t.Rope().SetTearingEnabled(rope, tearing);
        t.Rope().SetTearResistance(rope, 1e9f);
        // A trace of compliance keeps both ropes off the span limits, which tearing ropes go without.
        t.Rope().SetStretchCompliance(rope, 1e-9f);
        t.Pin(rope, 0, false);
        t.Pin(rope, static_cast<int>(bp->Groups().size()) - 1, false);
        for (int step = 0; step < 60; ++step) t.Rope().Step(RopeTestWorld::kStep, 8);
        EXPECT_GT(t.Rope().GetTetherCount(), 40);
        const auto x = t.Rope().GetPositions();
        return std::vector<glm::vec4>(x.begin(), x.end());
    };
    const std::vector<glm::vec4> counted = run(true);
    OnEveryTarget([&] {
        const std::vector<glm::vec4> batched = run(false);
        ASSERT_EQ(batched.size(), counted.size());
        EXPECT_TRUE(SameBits(batched.data(), counted.data(), sizeof(glm::vec4) * batched.size()));
    });
}

}  // namespace
}  // namespace rc::test
