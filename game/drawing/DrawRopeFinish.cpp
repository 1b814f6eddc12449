// The finish and activation of the rope builder: ties the rope to the attachables under its
// ends or pins it in space, fills its record, retains or discards it and makes the builder
// ready for the next stroke. Activation of the retained ropes is separate (ActivateAllRopes).
#include <string>

#include <glm/ext/matrix_transform.hpp>

#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRope.h"
#include "game/drawing/RopeAttachable.h"
#include "game/drawing/RopeAttachmentType.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeInfo.h"
#include "game/drawing/RopeSettings.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeBlueprint.h"
#include "platform/rope/RopeSolver.h"
#include "platform/tween/Tweens.h"

namespace rc {

int DrawRope::SubscribeOnNewRopeDrawn(OnRopeDrawn handler) {
    // The counter is raised before use, so 0 is not a valid id and callers can use it to mean not
    // subscribed.
    const int id = ++nextHandlerId_;
    ropeDrawnHandlers_[id] = std::move(handler);
    return id;
}

void DrawRope::UnsubscribeOnNewRopeDrawn(int id) {
    // Erasing an id that is not in the map has no effect.
    ropeDrawnHandlers_.erase(id);
}

void DrawRope::RaiseOnNewRopeDrawn() {
    // A copy, so that a handler may unsubscribe while the event is raised.
    const auto handlers = ropeDrawnHandlers_;
    // Calls go out in order of subscription, and empty handlers are skipped. A handler added
    // during the raise is first called for the next rope.
    for (const auto& [id, h] : handlers)
        if (h) h();
}

void DrawRope::FinishRopeCompleted() {
    // The controller asks on both passes of the release frame; one finish per rope.
    if (finishing_) return;
    // The routine sets finishing_ before its first wait, and that part runs inside this call, so a
    // second request in the same frame is already turned away.
    StartRoutine(FinishRopeCompletedCo());
}

SceneObject* DrawRope::SpawnFloatingTarget(const glm::vec3& position) {
    return Require<ObjectPool>().Spawn(EmptyTemplate, position, glm::identity<glm::quat>(),
                                       rs->ActiveRopeTransform.Get());
}

// Extends the finished path by one point, on the collider's surface nearest the end marker. It
// appends without clearing, so a later GenerateRope would drop the point again. It has to run
// before AttachToAttachable, which takes pointers to the groups of the blueprint regenerated here.
void DrawRope::AddAdditionalEndPoint(const Collider* AttachmentCollider) {
    RopeActor* actor = active_Rope.Get();
    if (!actor || !active_blueprint || !AttachmentCollider || !dp->EndPointTransform) return;
    actor->SetBlueprint(nullptr);
    const glm::vec3 c =
        AttachmentCollider->ClosestPoint(ToHandler(dp->EndPointTransform->GetTransform().Position()));
    AddCP(c, glm::vec3(0.0f), glm::vec3(0.0f), "end");
    active_blueprint->Path().Flush();
    active_blueprint->GenerateImmediate();
    actor->SetBlueprint(active_blueprint);
}

// Ties the first or the last particle group to an attachable with a dynamic attachment, whereas
// floating pins are static. It does nothing if the attachment, attachable or groups are missing,
// but the blueprint itself must exist.
void DrawRope::AttachToAttachable(ParticleAttachment* attachment, bool first,
                                  const RopeAttachmentInfo& info) {
    RopeAttachable* attachable = info.attachable.Get();
    const auto& groups = active_blueprint->Groups();
    if (!attachment || !attachable || groups.empty()) return;
    attachment->SetParticleGroup(first ? &groups.front() : &groups.back());
    attachment->SetAttachmentType(AttachmentType::Dynamic);
    attachment->SetTarget(&attachable->GetTransform());
}

Routine DrawRope::FinishRopeCompletedCo() {
    if (rs->GameFinished) co_return;
    // Both results are held by value in the routine, so they remain usable after the wait below
    // even if the brain's answer changes.
    const RopeAttachmentInfo start = rb->GetAttachmentInfo(1);
    const RopeAttachmentInfo end = rb->GetAttachmentInfo(2);
    const bool bothValid = start.found && end.found;
    if (bothValid) {
        StartAttachment = start;
        EndtAttachment = end;
        if (const RopeAttachable* a = end.attachable.Get()) AddAdditionalEndPoint(a->MainCollider.Get());
        // Leaves before finishing_ is set, so this exit does not block the next finish request.
        if (!active_attachment1 || !active_attachment2) {
            GetLog().Error("NULL CRITICAL ERROR");
            co_return;
        }
    }
    // From here on every way out must clear finishing_, here or at the end of EndActiveRope.
    // Otherwise FinishRopeCompleted would ignore all further strokes.
    finishing_ = true;
    co_await NextPhysicsStep{};
    // Also the exit for a release without a rope, such as a tap too short for an accepted sample:
    // nothing was created, so nothing is recorded or announced.
    if (!active_blueprint) {
        finishing_ = false;
        co_return;
    }

    if (bothValid) {
        AttachToAttachable(active_attachment1.Get(), true, StartAttachment);
        AttachToAttachable(active_attachment2.Get(), false, EndtAttachment);
        // Each end reports separately, so an attachable that holds both ends is told twice.
        if (RopeAttachable* a = StartAttachment.attachable.Get()) a->OnAttachedToRope();
        if (RopeAttachable* a = EndtAttachment.attachable.Get()) a->OnAttachedToRope();
        StartAttachment = {};
        EndtAttachment = {};
    } else if (rb->ropeType == RopeAttachmentType::FloatingAttachment) {
        // Reached only when the two ends were not both on attachables. A floating rope with two
        // valid ends is tied to them above instead of being pinned.
        const auto& groups = active_blueprint->Groups();
        if (!groups.empty()) {
            if (ParticleAttachment* a1 = active_attachment1.Get()) {
                a1->SetParticleGroup(&groups.front());
                a1->SetAttachmentType(AttachmentType::Static);
                const SceneObject* startMarker = dp->StartPointTransform.Get();
                const glm::vec3 s =
                    ToHandler(startMarker ? startMarker->GetTransform().Position() : glm::vec3(0.0f));
                a1->SetTarget(&SpawnFloatingTarget(s)->GetTransform());
            }
            if (ParticleAttachment* a2 = active_attachment2.Get()) {
                a2->SetParticleGroup(&groups.back());
                a2->SetAttachmentType(AttachmentType::Static);
                const SceneObject* last = PositionPoints.empty() ? nullptr : PositionPoints.back().Get();
                SceneObject* target =
                    SpawnFloatingTarget(last ? last->GetTransform().Position() : glm::vec3(0.0f));
                // Stays -1 if the rope or its last element is missing. The range test then fails
                // and the target keeps the last sample's position.
                int k = -1;
                if (RopeActor* actor = active_Rope.Get())
                    if (auto e = actor->GetElementAt(1.0f)) k = e->firstParticle;
                RopeSolver* solver = active_Rope ? active_Rope->GetSolver() : nullptr;
                if (solver && k >= 0 && k < solver->GetParticleCount())
                    target->GetTransform().SetPosition(
                        glm::vec3(solver->GetPositions()[static_cast<size_t>(k)]));
                a2->SetTarget(&target->GetTransform());
            }
        }
    } else if (rb->ropeType == RopeAttachmentType::Hybrid && (start.found || end.found)) {
        // One valid end: that end hangs on its attachable, the other end is free.
        if (start.found) {
            AttachToAttachable(active_attachment1.Get(), true, start);
            if (RopeAttachable* a = start.attachable.Get()) a->OnAttachedToRope();
        } else {
            AttachToAttachable(active_attachment2.Get(), false, end);
            if (RopeAttachable* a = end.attachable.Get()) a->OnAttachedToRope();
        }
    }

    // The number is the count of retained ropes: with three retained, this one gets 3. If it is
    // discarded, the next rope gets 3 again.
    active_Rope_Info->AssingRopeInfo(static_cast<int>(SpawnedRopesInfo.size()), active_Rope.Get(),
                                     active_RopeMeshRenderer.Get(), active_attachment1.Get(),
                                     active_attachment2.Get());
    // The record is complete at this point, but whether the rope is kept is decided later, so
    // handlers must not assume that it stays.
    if (!ropeDrawnHandlers_.empty()) RaiseOnNewRopeDrawn();
    SetRopeMaterial(active_Rope_Info.Get(), rs->mat_Inactive);
    const bool dontKillRope =
        RopeAttachmentKeepsLine(rb->ropeType, rb->HasValidStartAttachment, rb->HasValidEndAttachment);
    StartRoutine(EndActiveRope(dontKillRope));
}

// Retains or discards the rope, then clears the active slots for the next stroke. Retaining takes
// one physics step, discarding three, or two if the object no longer exists. Unlike the rod's
// version it activates nothing, so a kept rope waits for ActivateAllRopes.
Routine DrawRope::EndActiveRope(bool dontKillRope) {
    if (RopeInfo* info = active_Rope_Info.Get())
        info->ScaleRopeEnds(rb->HasValidStartAttachment, rb->HasValidEndAttachment);
    const float restLength = active_Rope ? active_Rope->GetRestLength() : 0.0f;
    // Length can only veto: a rope the policy rejected stays rejected, and one exactly at the
    // minimum is kept. Without an actor the length is 0.
    if (restLength < rs->MinimumRopeLength) dontKillRope = false;

    if (dontKillRope) {
        // Applies only to ropes that passed both the policy and the length test.
        if (rb->Tearable)
            if (RopeInfo* info = active_Rope_Info.Get()) info->MakeTearable();
        SpawnedRopesInfo.push_back(active_Rope_Info);
        co_await NextPhysicsStep{};
    } else {
        if (SceneObject* ropeObject = rs->ActiveRopeTransform.Get()) {
            // Parent, solver and tweens release the object first, and it is destroyed one physics
            // step later, so none of them is left working on a destroyed object.
            ropeObject->SetParent(nullptr, true);
            if (RopeSolver* solver = rs->solver.Get())
                if (RopeActor* actor = active_Rope.Get()) solver->RemoveActor(actor);
            if (Tweens* tweens = GetScene().System<Tweens>()) tweens->Kill(ropeObject->GetTransform(), false);
            co_await NextPhysicsStep{};
            // Read again because the object may have gone during the wait; the pointer taken
            // before it could be stale.
            if (SceneObject* o = rs->ActiveRopeTransform.Get()) GetScene().Destroy(o);
            co_await NextPhysicsStep{};
        } else {
            co_await NextPhysicsStep{};
        }
        // Only a discarded rope takes its stroke markers with it. The retaining path leaves them
        // in place.
        dp->RemoveEndPointTransform();
        dp->RemoveStartTransform();
        co_await NextPhysicsStep{};
    }

    // There is no wait from here to the end, so other code does not see a half-cleared builder. A
    // retained rope is not lost, because SpawnedRopesInfo holds its own reference to the record.
    PositionPoints = {};
    CurrentRopeCreated = false;
    active_blueprint.reset();
    rs->ActiveRopeTransform.Reset();
    active_RopeMeshRenderer.Reset();
    // Opens the gate that CreateRope closed, so the next accepted sample can start a new rope,
    // provided AllowRopeDrawing is also set.
    CanDrawRope = true;
    active_Rope.Reset();
    active_RopeRenderer.Reset();
    active_attachment1.Reset();
    active_attachment2.Reset();
    active_Rope_Info.Reset();
    finishing_ = false;
}

void DrawRope::ActivateAllRopes() {
    // Indexed: activation must not be disturbed by a record appended meanwhile.
    for (size_t i = 0; i < SpawnedRopesInfo.size(); ++i) {
        RopeInfo* record = SpawnedRopesInfo[i].Get();
        if (!record) continue;
        RopeActor* actor = record->rope.Get();
        // The error is only logged. An actor that exists but is inactive is still switched, and
        // the remaining ropes are still handled.
        if (!actor || !actor->GameObject().ActiveInHierarchy())
            GetLog().Error("Crit Error, rope is stupid + " + std::to_string(record->ropeNumber));
        if (actor) {
            // Going through off forces a disable and an enable even on an actor that was already
            // running, for instance on a second activation.
            actor->SetEnabled(true);
            actor->SetEnabled(false);
            actor->SetEnabled(true);
        }
        record->ScaleRopeEnds(rb->HasValidStartAttachment, rb->HasValidEndAttachment);
    }
    // Comes after the loop and covers the whole list, including records whose actor is missing.
    SetAllRopeMaterialsActive(true);
}

void DrawRope::SetAllRopeMaterialsActive(bool ropeisActive) {
    const auto& mat = ropeisActive ? rs->mat_Active : rs->mat_Inactive;
    // Records that no longer exist are passed on as null and skipped by SetRopeMaterial.
    for (size_t i = 0; i < SpawnedRopesInfo.size(); ++i) SetRopeMaterial(SpawnedRopesInfo[i].Get(), mat);
}

}  // namespace rc
