/*
 * Once per step, collects the pairs of particles within one actor that might touch, and then
 * pushes overlapping pairs apart by moving positions only. The pairs hold indices into the flat
 * arrays, so they go stale as soon as particles move within them.
 */
#include "platform/rope/SelfContacts.h"

#include <algorithm>
#include <cmath>

#include "platform/rope/RopeMath.h"

namespace rc {
namespace {

using ropemath::AddXyz;
using ropemath::Xyz;

}  // namespace

void SelfContacts::BeginStep(const ParticleArrays& p, const std::vector<ActorRecord>& actors, float dt) {
    pairs_.clear();
    for (const ActorRecord& a : actors) {
        if (!a.alive || !a.enabled || !a.selfCollisions || a.particleCount < 4) continue;
        float maxR = 0.0f;
        for (int k = 0; k < a.particleCount; ++k) maxR = std::max(maxR, p.radius[a.particleOffset + k]);
        ids_.clear();
        grid_.Begin(std::max(4.0f * maxR, 1e-3f));
        for (int k = 0; k < a.particleCount; ++k) {
            const int i = a.particleOffset + k;
            const glm::vec3 x = Xyz(p.positions[i]);
            // Growing the box by the distance covered in dt at the current speed catches pairs
            // that only meet in later sub-steps.
            const float reach = p.radius[i] + glm::length(Xyz(p.velocities[i])) * dt;
            grid_.Add(k, x - reach, x + reach);
        }
        grid_.End();
        for (int k = 0; k < a.particleCount; ++k) {
            const int i = a.particleOffset + k;
            const glm::vec3 x = Xyz(p.positions[i]);
            const float reach = p.radius[i] + glm::length(Xyz(p.velocities[i])) * dt;
            grid_.Query(x - reach, x + reach, [&](int m) {
                if (m <= k) return;
                const int j = a.particleOffset + m;
                const float along = std::abs(a.arcLengths[m] - a.arcLengths[k]);
                // With both radii 0.1 the cut-off is 0.3, so at a rest spacing of 0.12 the next
                // two particles are skipped and the third is kept.
                if (along < 1.5f * (p.radius[i] + p.radius[j])) return;
                pairs_.emplace_back(i, j);
            });
        }
    }
}

void SelfContacts::Solve(ParticleArrays& p) {
    for (const auto& [i, j] : pairs_) {
        const float wi = p.invMass[i], wj = p.invMass[j];
        if (wi + wj <= 0.0f) continue;
        const glm::vec3 d = Xyz(p.positions[j]) - Xyz(p.positions[i]);
        const float len = glm::length(d);
        const float pen = p.radius[i] + p.radius[j] - len;
        if (pen <= 0.0f || len < 1e-9f) continue;
        // The lighter particle moves further: inverse masses 1 and 3 with penetration 0.04 give
        // shifts of 0.01 and 0.03.
        const glm::vec3 n = d * (pen / (len * (wi + wj)));
        AddXyz(p.positions[i], -n * wi);
        AddXyz(p.positions[j], n * wj);
    }
}

}  // namespace rc
