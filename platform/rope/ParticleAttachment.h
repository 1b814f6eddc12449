#pragma once
#include <cstdint>

#include "platform/rope/LineBlueprint.h"
#include "platform/rope/RopeTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RopeSolver;
class Rigidbody;
class Transform;

/// Binds a particle group of the actor on the same object to a target transform. Static: the
/// group's particles are held fixed relative to the target (and, with the orientation
/// constraint, the rod's segment there keeps its orientation relative to it); the offsets are
/// captured at the first physics step after any change. Dynamic: the particles and the
/// target's rigid body (on the target or an ancestor) pull on each other both ways; without a
/// dynamic body it acts as static. Inert until it has a group and a target.
class ParticleAttachment : public Component {
    RC_COMPONENT(ParticleAttachment)
public:
    Ref<SceneObject> Target;
    int ParticleGroup = -1;  ///< index into the actor's blueprint groups (-1: none)
    AttachmentType AttachType = AttachmentType::Static;  ///< data name "Type"
    bool ConstrainOrientation = false;

    ~ParticleAttachment() override;
    void OnDestroy() override;

    /// Act on a group of the actor's blueprint (null: none).
    void SetParticleGroup(const rc::ParticleGroup* group);
    /// Index of the group acted on (-1: none).
    int GetParticleGroup() const { return ParticleGroup; }
    /// Static or dynamic.
    void SetAttachmentType(AttachmentType type) { AttachType = type; }
    AttachmentType GetAttachmentType() const { return AttachType; }
    /// Hold the orientation too (rods).
    void SetConstrainOrientation(bool on) { ConstrainOrientation = on; }
    bool GetConstrainOrientation() const { return ConstrainOrientation; }
    /// Bind to a target transform (null: none).
    void SetTarget(Transform* target);
    /// The target transform (null when none or gone).
    Transform* GetTarget() const;

    // Used by the solver at the start of each step.
    /// Take over the fields and the target's pose.
    void Sync(RopeSolver& solver);
    /// The solver is going away.
    void Detached();
    /// The solver's attachment this component drives (invalid before the first step).
    AttachmentId Id() const { return id_; }

private:
    Ref<RopeSolver> solver_;
    ActorId actor_;
    AttachmentId id_;
    // What the solver's attachment was last given, to re-bind only on change.
    int syncedGroup_ = -2;
    AttachmentType syncedType_ = AttachmentType::Static;
    bool syncedOrientation_ = false;
    Object* syncedTarget_ = nullptr;
    void* syncedBody_ = nullptr;
    // The target's rigidbody as last looked up, good while the target and the hierarchy stay.
    const SceneObject* bodyOf_ = nullptr;
    uint64_t bodyStamp_ = 0;
    const Rigidbody* targetBody_ = nullptr;
};

}  // namespace rc

RC_ENUM_NAMES(rc::AttachmentType,
              {{"Static", rc::AttachmentType::Static}, {"Dynamic", rc::AttachmentType::Dynamic}});
