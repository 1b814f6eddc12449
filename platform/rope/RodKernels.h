#pragma once
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rc::rodkernels {

/// Room for one rod's coordinate and quaternion arrays (the longest rod so far).
struct RodScratch {
    /// The arrays one after another, `stride` floats apart: particle positions x, y, z, segment
    /// orientations w, x, y, z, then the rows of the solves (four floats each: right-hand sides,
    /// then the solution). The stride is 16 floats more than a multiple of 64, so equal indices
    /// of two arrays never sit at the same place in a 4 KiB page, where a load from one could be
    /// taken to depend on a store to the other.
    std::vector<float> room;
    size_t stride = 0;
    /// Grow to hold a rod of n segments (never shrinks, so steps stop allocating).
    void Reserve(int segments);
};

/// One rod's arrays, each starting at the rod's first particle or segment.
struct RodChain {
    glm::vec4* positions;
    const float* invMass;
    glm::quat* orientation;
    const float* invInertia;
    const float* restLength;
    const float* invRestLength;
    const float* invDenom;
    const glm::quat* restDarboux;
    const float* bendC;    // factored bend-twist system
    const float* bendInv;  // its inverse pivots
    int segments;          // at least 1; the rod has segments + 1 particles
};

/// One rod's arrays for the direct edge solve, each starting at the rod's first particle or
/// segment.
struct EdgeChain {
    glm::vec4* positions;
    const float* invMass;
    const glm::quat* orientation;
    const float* restLength;
    const float* solveC;    // factored edge system
    const float* solveInv;  // its inverse pivots
    int segments;           // at least 1
};

/// One chain's arrays for the velocity update and the next prediction, each starting at the
/// chain's first particle or segment (segments 0 for ropes).
struct MotionChain {
    glm::vec4* positions;
    glm::vec4* previous;
    glm::vec4* velocities;
    const float* invMass;
    int particles;
    glm::quat* orientation;
    glm::quat* previousOrientation;
    glm::vec3* angularVelocity;
    const float* invInertia;
    int segments;
};

/// The step constants of UpdateAndPredict, computed once by the caller so every path uses the
/// same bits.
struct MotionStep {
    float h;
    float invH;
    float keep;    // velocity kept after damping
    float k2;      // h / 2
    glm::vec4 dv;  // gravity * h, w 0
};

/// True when the rod kernels run on SIMD lanes. Without them (no SIMD library in the build)
/// the solver keeps its plain per-constraint loops, and the functions below must not be called.
bool Available();

/// A rod's stretch-shear constraints (red-black, the parity order flipped by reverse) and the
/// direct bend-twist solve, with the same float operations per constraint as the plain loops.
void SolveRod(const RodChain& c, bool reverse, bool keepShape, RodScratch& scratch);
/// The direct solve of every edge of a rod against its segment's third director, then the
/// rod's velocity pass: UpdateAndPredict when predict, else UpdateVelocities (step.invH alone is
/// read). The pass runs inside the solve's sweeps, with the same bits as the two calls.
void SolveEdgesAndMove(const EdgeChain& c, const MotionChain& m, const MotionStep& step, bool predict,
                       RodScratch& scratch);
/// Velocities (and rod angular velocities) from the sub-step's motion.
void UpdateVelocities(const MotionChain& c, float invH);
/// Velocities from the sub-step's motion, then the prediction of the next sub-step.
void UpdateAndPredict(const MotionChain& c, const MotionStep& step);
/// The prediction alone (the first sub-step of a step); step.invH is not used.
void Predict(const MotionChain& c, const MotionStep& step);

}  // namespace rc::rodkernels
