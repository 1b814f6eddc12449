#pragma once
#include <glm/glm.hpp>

#include "platform/rope/ChainKernels.h"
#include "platform/rope/RodKernels.h"
#include "platform/rope/SolverData.h"

namespace rc {

/// The per-actor XPBD kernels: prediction, one iteration of the internal constraints, and the
/// velocity update. One iteration per sub-step; a rod's bend-twist and edge constraints are
/// solved for the whole chain at once (tridiagonal systems), so a pin's hold reaches every
/// segment within one iteration. Denominators and factorisations depend only on masses, rest
/// values and the sub-step length, so PrepareStep computes them once per step.
class ChainSolver {
public:
    /// Per-step constants of the actor's constraints (after the pins of the step are known).
    /// A rod whose inputs are the same bits as at its last factorisation keeps its factors.
    static void PrepareStep(const ParticleArrays& p, SegmentArrays& s, ActorRecord& a, float h);
    /// Integrate the actor's free particles (and rod segment orientations) to predicted poses.
    /// Runs on SIMD lanes when the build has them, unless lanes is false (bit for bit the same).
    static void Predict(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, const glm::vec3& gravity,
                        float h, float damping, bool lanes = true);
    /// Rods: stretch-shear constraints (red-black), then a direct solve of the bend-twist
    /// constraints towards the rest Darboux values.
    /// With scratch room (and SIMD kernels in the build) the batches run on SIMD lanes over
    /// coordinate arrays; the results are the same bit for bit.
    static void SolveRod(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, bool reverse,
                         rodkernels::RodScratch* scratch = nullptr);
    /// Rods: direct solve of every edge against its segment orientation; run last so the chain
    /// leaves each sub-step exactly at rest length. Then every chain's velocity pass:
    /// UpdateAndPredict when predictNext, else UpdateVelocities. With scratch room (and SIMD
    /// kernels in the build) a rod's velocity pass runs on SIMD lanes inside the edge solve;
    /// without, everything runs the plain loops; the results are the same bit for bit.
    static void SolveEdgesAndMove(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a,
                                  const glm::vec3& gravity, float h, float damping, bool predictNext,
                                  rodkernels::RodScratch* scratch = nullptr);
    /// Ropes: distance constraints (recording tension) and bending limited by the maximum bending,
    /// colour by colour in a fixed order. Alternating the order from sub-step to sub-step moves
    /// the exactly solved constraints back and forth at the sub-step rate, and the velocities
    /// taken from that motion pump a slack rope into swinging wildly.
    /// With scratch room (and SIMD kernels in the build) the colour batches run on SIMD lanes over
    /// coordinate arrays; the results are the same bit for bit.
    static void SolveRope(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, float h,
                          chainkernels::ChainScratch* scratch = nullptr);
    /// Derive velocities (and rod angular velocities) from the sub-step's motion.
    /// Runs on SIMD lanes when the build has them, unless lanes is false (bit for bit the same).
    static void UpdateVelocities(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a, float h,
                                 bool lanes = true);
    /// UpdateVelocities, then Predict for the next sub-step of the same length, in one pass
    /// over the particles and segments: the same arithmetic as the two calls. It runs on SIMD
    /// lanes when the build has them, unless lanes is false (the plain loop, bit for bit the same).
    static void UpdateAndPredict(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a,
                                 const glm::vec3& gravity, float h, float damping, bool lanes = true);
    /// Take back a prediction: every particle and segment returns to its previous pose.
    static void UndoPredict(ParticleArrays& p, SegmentArrays& s, const ActorRecord& a);
};

}  // namespace rc
