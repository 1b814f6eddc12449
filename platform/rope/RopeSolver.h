#pragma once
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/rope/RopeTypes.h"
#include "platform/rope/RopeWorld.h"
#include "platform/scene/Reflect.h"

namespace rc {

class LineActor;
class ParticleAttachment;
class RopeCollider;
class PhysicsCollider;

/// The rope simulation's solver on a scene object: owns the particles of the rod and rope
/// actors below it (in world space) and advances them when a fixed-step updater steps it. At
/// the start of each step it takes over the actors' settings, the attachments' targets and the
/// scene's rope colliders. It should sit at the world origin, unrotated and unscaled, since
/// game code compares particle positions with world positions.
class RopeSolver : public Component {
    RC_COMPONENT(RopeSolver)
public:
    float Damping = 0.05f;  ///< velocity damping of particles, per second

    ~RopeSolver() override;
    void OnDestroy() override;

    /// World positions of every particle (xyz; w unused).
    std::span<const glm::vec4> GetPositions() const { return world_.GetPositions(); }
    /// Number of particles.
    int GetParticleCount() const { return world_.GetParticleCount(); }
    /// Take an actor's particles out of the simulation at once (the actor stays detached).
    void RemoveActor(LineActor* actor);
    /// The simulation underneath.
    RopeWorld& World() { return world_; }
    const RopeWorld& World() const { return world_; }

    /// Start a physics step of dt in the given number of sub-steps (the updater calls this).
    void BeginStep(float dt, int substeps);
    /// One sub-step after the rigid-body sub-step of length h.
    void Substep(float h) { world_.Substep(h); }
    /// Finish the step.
    void EndStep() { world_.EndStep(); }
    /// A whole step on its own (without rigid bodies in between).
    void Step(float dt, int substeps);

    // Membership, used by the actors and attachments below the solver.
    /// Count an actor as a member (its settings are taken over at each step).
    void AddActor(LineActor* actor);
    /// Stop counting an actor as a member.
    void ForgetActor(LineActor* actor);
    /// Count an attachment as a member (its target is taken over at each step).
    void AddAttachment(ParticleAttachment* attachment);
    /// Stop counting an attachment as a member.
    void ForgetAttachment(ParticleAttachment* attachment);

private:
    struct ColliderEntry {
        RopeCollider* component;
        PhysicsCollider* handle;
        ColliderId id;
        bool seen;
    };
    void SyncColliders();

    RopeWorld world_;
    std::vector<LineActor*> actors_;
    std::vector<ParticleAttachment*> attachments_;
    std::vector<ColliderEntry> colliders_;
};

}  // namespace rc
