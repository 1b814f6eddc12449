#pragma once
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/rope/AttachmentSolver.h"
#include "platform/rope/BodyCoupling.h"
#include "platform/rope/ChainKernels.h"
#include "platform/rope/ContactSolver.h"
#include "platform/rope/LineBlueprint.h"
#include "platform/rope/RodKernels.h"
#include "platform/rope/RopeTypes.h"
#include "platform/rope/SelfContacts.h"
#include "platform/rope/SolverData.h"

namespace rc {

class PhysicsCollider;

/// Our XPBD rod and rope simulation: particles in flat arrays (world space), actors built from
/// blueprints, attachments, and contacts with physics-world colliders. One physics step is
/// BeginStep, then Substep once after each rigid-body sub-step (one constraint iteration
/// each), then EndStep.
/// Steps allocate nothing once the actors are built.
class RopeWorld {
public:
    /// An empty world with gravity (0, -9.81, 0).
    RopeWorld();
    ~RopeWorld();
    RopeWorld(const RopeWorld&) = delete;
    RopeWorld& operator=(const RopeWorld&) = delete;

    /// Gravity acting on the particles.
    void SetGravity(const glm::vec3& g) { gravity_ = g; }
    /// Gravity acting on the particles.
    const glm::vec3& GetGravity() const { return gravity_; }
    /// Linear and angular velocity damping of particles and segments, per second.
    void SetDamping(float perSecond) { damping_ = perSecond; }

    // --- Actors -------------------------------------------------------------------------------
    /// Create an actor with no particles.
    ActorId CreateActor(ActorKind kind);
    /// Remove an actor, its particles (at once) and its attachments.
    void DestroyActor(ActorId id);
    /// True while the id names an actor of this world.
    bool IsAlive(ActorId id) const { return Find(id) != nullptr; }
    /// Rebuild the actor's particles from a blueprint (or none) now; placement maps blueprint
    /// space to world space.
    void SetBlueprint(ActorId id, std::shared_ptr<const LineBlueprint> blueprint,
                      const glm::mat4& placement = glm::mat4(1.0f));
    /// The blueprint the actor was built from.
    std::shared_ptr<const LineBlueprint> GetBlueprint(ActorId id) const;
    /// A disabled actor keeps its particles but is not simulated and touches nothing.
    void SetEnabled(ActorId id, bool enabled);
    /// True when the actor is simulated.
    bool IsEnabled(ActorId id) const;
    /// Other colliders meet segment capsules (true) or particle spheres (false); balls always
    /// meet capsules.
    void SetSurfaceCollisions(ActorId id, bool on);
    /// The surface-collision setting.
    bool GetSurfaceCollisions(ActorId id) const;
    /// Particles of the actor push each other apart when they are not chain neighbours.
    void SetSelfCollisions(ActorId id, bool on);
    /// The self-collision setting.
    bool GetSelfCollisions(ActorId id) const;
    /// Ropes: how far (world units) the middle particle of three may leave their centroid
    /// before bending resists.
    void SetMaxBending(ActorId id, float distance);
    /// The maximum bending.
    float GetMaxBending(ActorId id) const;
    /// Compliance of bending (rods: bend-twist, ropes: bending); 0 is rigid.
    void SetBendCompliance(ActorId id, float compliance);
    /// Compliance of stretching (rods: stretch-shear, ropes: distance); 0 is rigid.
    void SetStretchCompliance(ActorId id, float compliance);
    /// Friction coefficient (default 0.6), averaged with each collider's.
    void SetFriction(ActorId id, float friction);
    /// Inverse-mass factor of pinned particles in contacts with dynamic bodies (mass scaling
    /// that keeps pinned chains firm under balls; 1 = plain masses).
    void SetPinnedContactScale(ActorId id, float scale);
    /// Ropes: segments whose tension exceeds the resistance tear apart.
    void SetTearingEnabled(ActorId id, bool on);
    /// True when the rope may tear.
    bool GetTearingEnabled(ActorId id) const;
    /// Ropes: at most this many segments tear per step (at least one).
    void SetTearRate(ActorId id, int rate);
    /// The tear rate.
    int GetTearRate(ActorId id) const;
    /// Ropes: a segment tears when its tension exceeds multiplier x the rope's weight.
    void SetTearResistance(ActorId id, float multiplier);
    /// The tear resistance multiplier.
    float GetTearResistance(ActorId id) const;
    /// Length of the actor's rest polyline (0 without particles).
    float GetRestLength(ActorId id) const;
    /// Solver particle indices of the actor, in chain order (empty without particles).
    std::span<const int> GetSolverIndices(ActorId id) const;
    /// Rest arc length of each of the actor's particles from its first.
    std::span<const float> GetRestArcLengths(ActorId id) const;
    /// The segment at a normalised rest-length position (0 = start, 1 = end); torn segments
    /// are skipped in favour of the nearest intact one.
    std::optional<RopeElement> GetElementAt(ActorId id, float mu) const;
    /// Intact segments of the actor.
    int GetElementCount(ActorId id) const;
    /// Torn segments of the actor.
    int GetTornCount(ActorId id) const;
    /// True when the actor's local segment k has torn.
    bool IsSegmentTorn(ActorId id, int k) const;
    /// Orientation of the actor's local rod segment k (identity for ropes).
    glm::quat GetSegmentOrientation(ActorId id, int k) const;

    // --- Particles ----------------------------------------------------------------------------
    /// World positions of every particle (xyz; w unused).
    std::span<const glm::vec4> GetPositions() const { return particles_.positions; }
    /// Number of particles.
    int GetParticleCount() const { return particles_.Size(); }
    /// Velocities of every particle (xyz; w unused).
    std::span<const glm::vec4> GetVelocities() const { return particles_.velocities; }
    /// Radius of every particle.
    std::span<const float> GetRadii() const { return particles_.radius; }

    // --- Attachments --------------------------------------------------------------------------
    /// Create an inert attachment on an actor.
    AttachmentId CreateAttachment(ActorId actor);
    /// Remove an attachment.
    void DestroyAttachment(AttachmentId id);
    /// Particle group (index into the blueprint's groups; -1 = none).
    void SetAttachmentGroup(AttachmentId id, int group);
    /// Static or dynamic.
    void SetAttachmentType(AttachmentId id, AttachmentType type);
    /// Also hold the orientation of the rod segment at the group.
    void SetAttachmentOrientation(AttachmentId id, bool on);
    /// Bind to a target; the group's offsets are captured at the next step.
    void SetAttachmentTarget(AttachmentId id, const AttachmentTarget& target);
    /// Remove the target (the attachment goes inert).
    void ClearAttachmentTarget(AttachmentId id);
    /// Move the target without binding again (the group follows).
    void MoveAttachmentTarget(AttachmentId id, const glm::vec3& position, const glm::quat& rotation);
    /// The record of an attachment, or null.
    const AttachmentRecord* GetAttachment(AttachmentId id) const { return attachments_.Find(id); }
    /// Tethers currently keeping pinned chains from stretching.
    int GetTetherCount() const { return attachments_.TetherCount(); }

    // --- Colliders ----------------------------------------------------------------------------
    /// Let particles meet a physics-world collider with the given filter word.
    ColliderId AddCollider(PhysicsCollider* collider, uint32_t filter);
    /// Stop colliding with a collider.
    void RemoveCollider(ColliderId id);
    /// Change a collider's filter word (from the next step).
    void SetColliderFilter(ColliderId id, uint32_t filter) { contacts_.SetFilter(id, filter); }
    /// Switch a collider off or on (from the next step).
    void SetColliderEnabled(ColliderId id, bool enabled) { contacts_.SetEnabled(id, enabled); }
    /// Mean normal force between the rope and the collider over the last step (newtons).
    float GetColliderNormalForce(ColliderId id) const { return contacts_.NormalForce(id); }
    /// Candidate contact pairs of the current step.
    int GetContactCandidateCount() const { return contacts_.CandidateCount(); }

    // --- Stepping -----------------------------------------------------------------------------
    /// Start a physics step of dt made of the given number of sub-steps.
    void BeginStep(float dt, int substeps);
    /// One sub-step of length h (after the rigid-body sub-step of the same length).
    void Substep(float h);
    /// Finish the step (tearing, contact forces, attachment targets).
    void EndStep();
    /// A whole step without rigid bodies: BeginStep, the sub-steps, EndStep.
    void Step(float dt, int substeps);

private:
    ActorRecord* Find(ActorId id);
    const ActorRecord* Find(ActorId id) const;
    void RemoveParticles(ActorRecord& a);
    void Tear();
    void LayoutChanged();
    void UndoPrediction();

    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    float damping_ = 0.05f;
    ParticleArrays particles_;
    SegmentArrays segments_;
    std::vector<ActorRecord> actors_;
    std::vector<uint32_t> freeActors_;
    AttachmentSolver attachments_;
    ContactSolver contacts_;
    SelfContacts self_;
    BodyCoupling bodies_;
    std::vector<int> tearScratch_;
    std::vector<float> tetherLoads_;
    chainkernels::ChainScratch chainScratch_;
    rodkernels::RodScratch rodScratch_;
    float dt_ = 0.02f;
    int substeps_ = 1;
    int substepIndex_ = 0;
    uint32_t stepCounter_ = 0;
    bool inStep_ = false;
    float predictedH_ = 0.0f;  // > 0: the chains already hold the prediction of a sub-step of this length
};

}  // namespace rc
