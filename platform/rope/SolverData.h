#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/rope/LineBlueprint.h"
#include "platform/rope/RopeTypes.h"

namespace rc {

class PhysicsBody;

/// Flat per-particle arrays of a rope world.
struct ParticleArrays {
    std::vector<glm::vec4> positions;   // world xyz; w unused
    std::vector<glm::vec4> previous;    // w unused (0), as in positions
    std::vector<glm::vec4> velocities;  // w unused (0)
    std::vector<float> invMass;         // effective this step (0 when pinned)
    std::vector<float> baseInvMass;     // from the blueprint
    std::vector<float> contactInvMass;  // in contacts with dynamic bodies (mass-scaled when pinned)
    std::vector<float> radius;
    std::vector<uint32_t> filter;
    std::vector<int> actor;  // owning actor slot

    /// Number of particles.
    int Size() const { return static_cast<int>(positions.size()); }
    /// Grow or shrink every array to n particles.
    void Resize(int n);
    /// Move particle range [from, from + count) to start at to (to < from).
    void MoveDown(int from, int to, int count);
};

/// Flat per-segment arrays; segment k of an actor joins its particles k and k + 1. The
/// orientation arrays are used by rods only.
struct SegmentArrays {
    std::vector<float> restLength;
    std::vector<float> invRestLength;
    std::vector<uint8_t> broken;  // torn rope segments
    std::vector<float> tension;   // largest constraint force of the last step (newtons)
    std::vector<glm::quat> orientation;
    std::vector<glm::quat> previousOrientation;
    std::vector<glm::vec3> angularVelocity;
    std::vector<float> invInertia;  // effective this step (0 when held)
    std::vector<float> baseInvInertia;
    std::vector<glm::quat> restDarboux;  // between segment k and k + 1 of the same actor
    std::vector<float> invDenom;         // stretch-shear / distance, per step
    std::vector<float> invDenomBend;     // rope bending (triple k), per step
    std::vector<float> solveC;           // direct edge solve: factored upper coefficients
    std::vector<float> solveInv;         // direct edge solve: inverse pivots
    std::vector<glm::vec3> solveD;       // direct edge and bend solves: scratch
    std::vector<float> bendC;            // direct bend-twist solve: factored upper coefficients
    std::vector<float> bendInv;          // direct bend-twist solve: inverse pivots

    /// Number of segments.
    int Size() const { return static_cast<int>(restLength.size()); }
    /// Grow or shrink every array to n segments.
    void Resize(int n);
    /// Move segment range [from, from + count) to start at to (to < from).
    void MoveDown(int from, int to, int count);
};

/// One actor (rod or rope) of a rope world.
struct ActorRecord {
    uint32_t generation = 1;
    bool alive = false;
    ActorKind kind = ActorKind::Rod;
    bool enabled = true;
    bool surfaceCollisions = true;
    bool selfCollisions = false;
    float maxBending = 0.04f;
    float bendCompliance = 0.0f;
    float stretchCompliance = 0.0f;
    float friction = 0.6f;            // averaged with each collider's friction
    float pinnedContactScale = 0.1f;  // inverse-mass factor of pinned chains in body contacts
    bool tearing = false;
    int tearRate = 1;
    float tearResistance = 1.0f;
    std::shared_ptr<const LineBlueprint> blueprint;
    glm::mat4 placement{1.0f};
    int particleOffset = 0;
    int particleCount = 0;
    int segmentOffset = 0;
    int segmentCount = 0;
    float restLength = 0.0f;
    float totalMass = 0.0f;
    uint64_t version = 0;  // bumped whenever the particles are rebuilt
    std::vector<int> solverIndices;
    std::vector<float> arcLengths;    // rest arc length of each particle
    std::vector<int> groupStart;      // group g holds groupParticles[groupStart[g] .. groupStart[g + 1])
    std::vector<int> groupParticles;  // actor-local, copied from the blueprint when assigned
    bool reset = false;               // velocities are zeroed at the next step
    // What a rod's factored systems in the segment arrays were factored from (see
    // ChainSolver::PrepareStep): the segment offset and version they were written at, then the
    // compliance terms and the inverse masses, inverse inertias and rest lengths.
    int factoredAt = -1;
    uint64_t factoredVersion = 0;
    std::vector<float> factoredFrom;
};

/// Where an attachment holds its group: a pose, or a rigid body's pose.
struct AttachmentTarget {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    PhysicsBody* body = nullptr;  ///< when set, its pose (centre of mass, frame rotation) is the target's
};

/// One particle attachment of a rope world.
struct AttachmentRecord {
    uint32_t generation = 1;
    bool alive = false;
    ActorId actor;
    int group = -1;
    AttachmentType type = AttachmentType::Static;
    bool orientation = false;
    bool hasTarget = false;
    AttachmentTarget target;
    // Binding: offsets of the group's particles (and the held segment's rotation) in the
    // target's frame, captured at the first step after a change.
    bool bound = false;
    uint64_t boundVersion = 0;
    std::vector<int> particles;  // actor-local
    std::vector<glm::vec3> localOffsets;
    int segment = -1;  // actor-local held segment (orientation)
    glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Target pose at the start of the current step (interpolated over the sub-steps).
    glm::vec3 startPosition{0.0f};
    glm::quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace rc
