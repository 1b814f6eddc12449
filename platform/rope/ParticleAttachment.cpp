/*
 * Keeps one attachment in the solver's world in step with this component's fields. Sync does the
 * work: it creates the attachment for the actor's current handle, then passes on group, type and
 * orientation, then the target, each compared with the last values sent. Destruction and Detached
 * end the link, the first by removing the attachment from the world, the second by just dropping
 * the handles.
 */
#include "platform/rope/ParticleAttachment.h"

#include "platform/physics/Rigidbody.h"
#include "platform/rope/LineActor.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(ParticleAttachment, "ParticleAttachment") {
    t.Field("Target", &ParticleAttachment::Target)
        .Field("ParticleGroup", &ParticleAttachment::ParticleGroup)
        .Field("Type", &ParticleAttachment::AttachType)
        .Field("ConstrainOrientation", &ParticleAttachment::ConstrainOrientation);
}

// After OnDestroy solver_ is already empty, so the removal is not repeated here.
ParticleAttachment::~ParticleAttachment() {
    if (RopeSolver* s = solver_.Get()) {
        s->World().DestroyAttachment(id_);
        s->ForgetAttachment(this);
    }
}

void ParticleAttachment::OnDestroy() {
    if (RopeSolver* s = solver_.Get()) {
        s->World().DestroyAttachment(id_);
        s->ForgetAttachment(this);
    }
    Detached();
}

// Does not touch the world. With solver_ empty, a later Sync takes the creation branch again.
void ParticleAttachment::Detached() {
    solver_.Reset();
    id_ = AttachmentId{};
    actor_ = ActorId{};
}

void ParticleAttachment::SetParticleGroup(const rc::ParticleGroup* group) {
    // Only the index is kept, so the group need not outlive the call.
    ParticleGroup = group ? group->index : -1;
}

void ParticleAttachment::SetTarget(Transform* target) {
    Target = target ? &target->Owner() : nullptr;
}

Transform* ParticleAttachment::GetTarget() const {
    SceneObject* o = Target.Get();
    return o ? &o->GetTransform() : nullptr;
}

void ParticleAttachment::Sync(RopeSolver& solver) {
    RopeWorld& w = solver.World();
    const LineActor* actor = GameObject().GetComponent<LineActor>();
    const ActorId actorId = actor ? actor->Id() : ActorId{};
    // Without a living actor nothing is sent and the remembered state stays as it was.
    if (!actorId.IsValid() || !w.IsAlive(actorId)) return;
    // Another solver, a new actor handle or an attachment the world no longer knows each call for
    // a new one.
    if (solver_.Get() != &solver || !(actor_ == actorId) || !w.GetAttachment(id_)) {
        // (Re)create for the actor's current solver handle.
        if (RopeSolver* old = solver_.Get()) old->World().DestroyAttachment(id_);
        solver_ = &solver;
        actor_ = actorId;
        id_ = w.CreateAttachment(actorId);
        // -1 already means no group, so -2 makes the comparison below differ and sends the
        // settings to the new attachment. The null target likewise forces a full bind.
        syncedGroup_ = -2;
        syncedTarget_ = nullptr;
    }
    if (syncedGroup_ != ParticleGroup || syncedType_ != AttachType ||
        syncedOrientation_ != ConstrainOrientation) {
        w.SetAttachmentGroup(id_, ParticleGroup);
        w.SetAttachmentType(id_, AttachType);
        w.SetAttachmentOrientation(id_, ConstrainOrientation);
        syncedGroup_ = ParticleGroup;
        syncedType_ = AttachType;
        syncedOrientation_ = ConstrainOrientation;
    }
    SceneObject* target = Target.Get();
    if (!target) {
        // Cleared once, on the step the target goes away. syncedBody_ may stay stale, because any
        // later target differs from null and binds anyway.
        if (syncedTarget_) w.ClearAttachmentTarget(id_);
        syncedTarget_ = nullptr;
        return;
    }
    // Which rigidbody the target moves with changes only with the hierarchy.
    const uint64_t stamp = GetScene().StructureStamp();
    // The cached rigidbody pointer is used without another lookup, so it relies on the stamp
    // changing whenever a rigidbody in the hierarchy comes or goes.
    if (bodyOf_ != target || bodyStamp_ != stamp) {
        targetBody_ = target->GetComponentInParent<Rigidbody>();
        bodyOf_ = target;
        bodyStamp_ = stamp;
    }
    const Rigidbody* rb = targetBody_;
    // Checked on every call, outside the cache: disabling the rigidbody turns body to null, which
    // differs from syncedBody_ and binds again without it.
    PhysicsBody* body = rb && rb->IsActiveAndEnabled() ? rb->Handle() : nullptr;
    const Transform& t = target->GetTransform();
    if (syncedTarget_ != target || syncedBody_ != body) {
        AttachmentTarget at;
        at.position = t.Position();
        at.rotation = t.Rotation();
        at.body = body;
        w.SetAttachmentTarget(id_, at);
        syncedTarget_ = target;
        syncedBody_ = body;
    } else {
        // Same target and body: only the pose is passed on, so the existing binding is kept.
        w.MoveAttachmentTarget(id_, t.Position(), t.Rotation());
    }
}

}  // namespace rc
