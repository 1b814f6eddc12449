#pragma once
#include <vector>

#include <glm/glm.hpp>

namespace rc::chainkernels {

/// One chain's particle positions as three coordinate arrays.
struct ChainSoA {
    float* x;
    float* y;
    float* z;
};

/// Room for the coordinate arrays of the longest chain.
struct ChainScratch {
    std::vector<float> x, y, z;
    /// The bending pass's columns: positions, inverse masses and bending denominators split by
    /// particle index mod 3, each column columnStride floats long.
    std::vector<float> columns;
    int columnStride = 0;
    /// Grow to hold n particles (never shrinks, so steps stop allocating).
    void Reserve(int n);
    ChainSoA View() { return {x.data(), y.data(), z.data()}; }
};

/// True when the chain kernels run on SIMD lanes. Without them (no SIMD library in the build)
/// the solver keeps its plain per-constraint loops.
bool Available();

/// One rope chain as the rope pass sees it: positions and inverse masses from the chain's first
/// particle, the per-segment arrays from its first segment.
struct RopeChain {
    glm::vec4* positions;
    const float* invMass;
    const float* rest;
    const float* invDenom;
    float* tension;
    const float* invDenomBend;
    const float* arc;  // rest arc length of each particle for span limits; null: none
    int particles;     // at least one
    int segments;      // n
    int span;
    float maxBending;
    float invH2;
};

/// One iteration of a rope chain's internal constraints on coordinate arrays in the scratch, in
/// this order:
/// - distances of segments 0 .. n - 1 (segment k joins particles k and k + 1),
///   the even segments first, then the odd ones. A zero invDenom leaves a constraint out.
///   Tension keeps the largest dl * invH2;
/// - with arc, span limits of particles i and i + span for every i with i + span < particles: no
///   farther apart than their rest distance along the chain (arc[i + span] - arc[i]); they act
///   only when stretched. Blocks of span consecutive i alternate between two colours, so the
///   pairs of one colour share no particle. Pairs whose inverse masses sum to zero are left out;
/// - bending of the triples k (particles k, k + 1, k + 2) with k + 1 < n in three colours: first
///   k = 0, 3, 6, ..., then k = 1, 4, ..., then k = 2, 5, .... A zero invDenomBend leaves a
///   triple out.
void SolveRope(const RopeChain& chain, ChainScratch& scratch);
/// Floats readable on either side of a tether run's lengths.
constexpr int kTetherLengthPad = 16;

/// Tethers of particles x[0 .. count) to one anchor: none may be farther from it than its length.
/// before and after: how many particles of the same chain lie ahead of x[0] and past
/// x[count - 1]; the batches may load and store them back unchanged, so they line up with the
/// chain's other passes; lengths[-kTetherLengthPad .. count + kTetherLengthPad) must then be
/// readable.
void Tethers(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, int before = 0,
             int after = 0);
/// Tethers of the same particles to two anchors, the first's before the second's on each
/// particle: the same result as two Tethers calls (a tether moves only its own particle, and
/// the anchors are not among them), in one pass over the particles.
void Tethers2(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
              const glm::vec4& anchor2, int before = 0, int after = 0);

}  // namespace rc::chainkernels
