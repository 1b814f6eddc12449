#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/rope/ChainSolver.h"

namespace rc::test {
namespace {

// A rod of 12 segments after another chain's 5 (so the offsets are not zero), with room for a
// second copy of its segments further on.
struct Rod {
    static constexpr int kSegments = 12, kP0 = 6, kS0 = 5, kMoved = kS0 + kSegments + 3;
    ParticleArrays p;
    SegmentArrays s;
    ActorRecord a;
    float h = 0.0025f;

    Rod() {
        p.Resize(kP0 + kSegments + 1);
        s.Resize(kMoved + kSegments);
        for (int i = 0; i < p.Size(); ++i) p.invMass[i] = 1.0f + 0.25f * static_cast<float>(i % 5);
        for (int k = 0; k < s.Size(); ++k) {
            s.restLength[k] = 0.1f + 0.01f * static_cast<float>(k % 3);
            s.invInertia[k] = 40.0f + 5.0f * static_cast<float>(k % 4);
        }
        p.invMass[kP0] = 0.0f;  // pinned first particle
        a.kind = ActorKind::Rod;
        a.particleOffset = kP0;
        a.particleCount = kSegments + 1;
        a.segmentOffset = kS0;
        a.segmentCount = kSegments;
        a.stretchCompliance = 1e-7f;
        a.bendCompliance = 1e-6f;
    }
    // The factors of the rod's segments, bit for bit.
    std::vector<float> Factors() const {
        std::vector<float> out;
        for (const std::vector<float>* f : {&s.invDenom, &s.solveC, &s.solveInv, &s.bendC, &s.bendInv})
            out.insert(out.end(), f->begin() + a.segmentOffset, f->begin() + a.segmentOffset + kSegments);
        return out;
    }
};

// A rod factored once, then changed in one of the things its factors depend on, must come out
// of the next PrepareStep as a rod factored afresh from the changed inputs does: a kept
// factorisation may not miss a change.
TEST(RodFactors, FollowEveryChangeOfTheirInputs) {
    const std::vector<std::pair<const char*, std::function<void(Rod&)>>> changes = {
        {"a particle pinned", [](Rod& r) { r.p.invMass[Rod::kP0 + 4] = 0.0f; }},
        {"a segment held", [](Rod& r) { r.s.invInertia[Rod::kS0 + 7] = 0.0f; }},
        {"a rest length", [](Rod& r) { r.s.restLength[Rod::kS0 + 2] *= 1.5f; }},
        {"the sub-step", [](Rod& r) { r.h = 0.002f; }},
        {"the stretch compliance", [](Rod& r) { r.a.stretchCompliance = 1e-5f; }},
        {"the bend compliance", [](Rod& r) { r.a.bendCompliance = 1e-4f; }},
        // Rebuilt in place with the same inputs: the arrays were cleared.
        {"the particles rebuilt",
         [](Rod& r) {
             ++r.a.version;
             for (std::vector<float>* f :
                  {&r.s.invDenom, &r.s.solveC, &r.s.solveInv, &r.s.bendC, &r.s.bendInv})
                 std::fill(f->begin(), f->end(), 0.0f);
         }},
        // Moved down the arrays with the same inputs: the factors at the new place are not its.
        {"the segments moved",
         [](Rod& r) {
             std::copy_n(r.s.restLength.begin() + Rod::kS0, Rod::kSegments,
                         r.s.restLength.begin() + Rod::kMoved);
             std::copy_n(r.s.invInertia.begin() + Rod::kS0, Rod::kSegments,
                         r.s.invInertia.begin() + Rod::kMoved);
             r.a.segmentOffset = Rod::kMoved;
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        Rod kept;
        ChainSolver::PrepareStep(kept.p, kept.s, kept.a, kept.h);
        change(kept);
        Rod fresh = kept;
        fresh.a.factoredAt = -1;
        fresh.a.factoredFrom.clear();
        ChainSolver::PrepareStep(kept.p, kept.s, kept.a, kept.h);
        ChainSolver::PrepareStep(fresh.p, fresh.s, fresh.a, fresh.h);
        const std::vector<float> a = kept.Factors(), b = fresh.Factors();
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * a.size()), 0);
    }
}

}  // namespace
}  // namespace rc::test
