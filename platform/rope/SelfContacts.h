#pragma once
#include <utility>
#include <vector>

#include "platform/rope/SolverData.h"
#include "platform/rope/SpatialHash.h"

namespace rc {

/// Particle-particle contacts within one actor (self collisions): pairs are found once per step
/// and pushed apart in each sub-step. Particles closer along the chain than their combined
/// radii (with some margin) never collide, so neighbours do not fight the chain.
class SelfContacts {
public:
    /// Find candidate pairs among the actors with self collisions on.
    void BeginStep(const ParticleArrays& p, const std::vector<ActorRecord>& actors, float dt);
    /// Push every overlapping pair apart once.
    void Solve(ParticleArrays& p);
    /// Drop the pairs (topology changed).
    void Invalidate() { pairs_.clear(); }
    /// Candidate pairs of the current step.
    int PairCount() const { return static_cast<int>(pairs_.size()); }

private:
    SpatialHash grid_;
    std::vector<int> ids_;
    std::vector<std::pair<int, int>> pairs_;
};

}  // namespace rc
