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

/// Copy count particles (xyz of 4-vectors) into coordinate arrays.
void Split(const glm::vec4* from, int count, ChainSoA to);
/// Copy coordinate arrays back into count 4-vectors (w kept).
void Join(ChainSoA from, int count, glm::vec4* to);

/// Rope distance constraints k = parity, parity + 2, ... below n (segment k joins particles k and
/// k + 1); particle and segment arrays start at the chain's first particle and segment. A zero
/// invDenom leaves a constraint out. Tension keeps the largest dl * invH2.
void Distances(ChainSoA x, const float* invMass, const float* rest, const float* invDenom, float* tension,
               int n, int parity, float invH2);
/// Rope bending of the triples k (particles k, k + 1, k + 2) with k + 1 < n in three colours:
/// first k = 0, 3, 6, ..., then k = 1, 4, ..., then k = 2, 5, .... A zero invDenomBend leaves a
/// triple out. x must come from scratch (reserved for n + 1 particles), which also holds the
/// columns the pass works in.
void Bends(ChainSoA x, const float* invMass, const float* invDenomBend, int n, float maxBending,
           ChainScratch& scratch);
/// Span limits of particles i and i + span for every i with i + span < count: no farther apart
/// than their rest distance along the chain (arc[i + span] - arc[i]); they act only when
/// stretched. Blocks of span consecutive i alternate between two colours, so the pairs of one
/// colour share no particle. Pairs whose inverse masses sum to zero are left out.
void Spans(ChainSoA x, const float* invMass, const float* arc, int count, int span);
/// Tethers of particles x[0 .. count) to one anchor: none may be farther from it than its length.
void Tethers(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor);
/// Tethers of the same particles to two anchors, the first's before the second's on each
/// particle: the same result as two Tethers calls (a tether moves only its own particle, and
/// the anchors are not among them), in one pass over the particles.
void Tethers2(glm::vec4* x, int count, const float* lengths, const glm::vec4& anchor, const float* lengths2,
              const glm::vec4& anchor2);

}  // namespace rc::chainkernels
