// The finish and activation of the rod builder: attachment policy, floating pins, the rod's
// record, retention or discarding, and the release timeline that ends with the drop.
#include <map>
#include <string>

#include <glm/ext/matrix_transform.hpp>

#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRod.h"
#include "game/drawing/RodInfo.h"
#include "game/drawing/RopeAttachmentType.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeSettings.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RodBlueprint.h"
#include "platform/rope/RopeSolver.h"
#include "platform/tween/Tweens.h"

namespace rc {

// Ids count up from 1 and are not handed out again after an unsubscribe, so a stale id cannot
// remove a later subscriber's handler.
int DrawRod::SubscribeOnNewRodDrawn(OnRodDrawn handler) {
    const int id = ++nextHandlerId_;
    rodDrawnHandlers_[id] = std::move(handler);
    return id;
}

// An id that is unknown or already removed erases nothing, so unsubscribing twice does no harm.
void DrawRod::UnsubscribeOnNewRodDrawn(int id) {
    rodDrawnHandlers_.erase(id);
}

void DrawRod::RaiseOnNewRodDrawn() {
    // A copy, so that a handler may unsubscribe while the event is raised.
    const auto handlers = rodDrawnHandlers_;
    // The map is ordered by id, so handlers run in the order they subscribed. One that is
    // unsubscribed during the raise is still called in this round, because the loop walks the
    // copy.
    for (const auto& [id, h] : handlers)
        if (h) h();
}

void DrawRod::FinishRopeCompleted() {
    StartRoutine(FinishRopeCompletedCo());
}

SceneObject* DrawRod::SpawnFloatingTarget(const glm::vec3& position) {
    return Require<ObjectPool>().Spawn(EmptyTemplate, position, glm::identity<glm::quat>(),
                                       rs->ActiveRodTransform.Get());
}

Routine DrawRod::FinishRopeCompletedCo() {
    // The blueprint doubles as the sign that there is a rod to finish: EndActiveRod resets it, so
    // a finish asked for after that ends here.
    if (rs->GameFinished || !active_blueprint) co_return;
    active_blueprint->SetKeepInitialShape(true);

    const auto& groups = active_blueprint->Groups();
    // Only the floating policy pins the ends here. Under the other policies both attachments go
    // into the record as they are.
    if (rb->ropeType == RopeAttachmentType::FloatingAttachment && !groups.empty()) {
        if (ParticleAttachment* a1 = active_attachment1.Get()) {
            a1->SetParticleGroup(&groups.front());
            a1->SetAttachmentType(AttachmentType::Static);
            a1->SetConstrainOrientation(true);
            const SceneObject* startMarker = dp->StartPointTransform.Get();
            const glm::vec3 start = GetTransform().InverseTransformPoint(
                startMarker ? startMarker->GetTransform().Position() : glm::vec3(0.0f));
            a1->SetTarget(&SpawnFloatingTarget(start)->GetTransform());
        }
        if (ParticleAttachment* a2 = active_attachment2.Get()) {
            a2->SetParticleGroup(&groups.back());
            a2->SetAttachmentType(AttachmentType::Static);
            a2->SetConstrainOrientation(true);
            // -1 stands for no particle found and fails the range test below, so the solver's
            // array is not read for a missing rod or element.
            int k = -1;
            if (RodActor* actor = active_Rod.Get())
                if (auto e = actor->GetElementAt(1.0f)) k = e->firstParticle;
            const SceneObject* last = PositionPoints.empty() ? nullptr : PositionPoints.back().Get();
            // The last sample gives only a provisional place. If the solver knows the particle at
            // the rod's far end, its position replaces this one before the target is handed to the
            // attachment.
            SceneObject* target =
                SpawnFloatingTarget(last ? last->GetTransform().Position() : glm::vec3(0.0f));
            RopeSolver* solver = active_Rod ? active_Rod->GetSolver() : nullptr;
            if (solver && k >= 0 && k < solver->GetParticleCount())
                target->GetTransform().SetPosition(glm::vec3(solver->GetPositions()[static_cast<size_t>(k)]));
            a2->SetTarget(&target->GetTransform());
        }
    }

    // The number is the count of rods retained so far: the first rod gets 0, and after two
    // retained rods the next gets 2. A discarded rod is not counted, so its number is used again.
    active_Rod_Info->AssingRopeInfo(static_cast<int>(SpawnedRodsInfo.size()), active_Rod.Get(),
                                    active_RopeMeshRenderer.Get(), active_attachment1.Get(),
                                    active_attachment2.Get());
    // Raised once the record is filled, so handlers can read it, but before EndActiveRod decides,
    // so the rod they hear about may still be discarded.
    if (!rodDrawnHandlers_.empty()) RaiseOnNewRodDrawn();
    active_Rod_Info->UpdateRopeVisuals(rs->mat_Inactive, rs->mat_Inactive, rs->RopeEndsInactiveScale);

    // The policy has the first word. EndActiveRod can turn a keep into a discard, but not the
    // reverse.
    const bool dontKillRope =
        RopeAttachmentKeepsLine(rb->ropeType, rb->HasValidStartAttachment, rb->HasValidEndAttachment);
    StartRoutine(EndActiveRod(dontKillRope));
}

// Retains or discards the rod, then both paths meet in one tail that activates the rods, clears
// the active slots and starts the drop. A retained rod waits one physics step before the tail, a
// discarded one three, or two if its object is already gone.
Routine DrawRod::EndActiveRod(bool dontKillRope) {
    if (RodInfo* info = active_Rod_Info.Get())
        info->ScaleRopeEnds(rb->HasValidStartAttachment, rb->HasValidEndAttachment);
    const float restLength = active_Rod ? active_Rod->GetRestLength() : 0.0f;
    // Strictly less: with a minimum of 2, a rod of length 2 is kept and one of 1.9 is discarded. A
    // missing rod counts as length 0.
    if (restLength < rs->MinimumRodLength) dontKillRope = false;

    if (dontKillRope) {
        // The second component follows the rod's length: a rest length of 4 gives a scale of (1,
        // 4).
        if (ExtrudedRenderer* r = active_RodRenderer.Get()) r->SetTextureScale(glm::vec2(1.0f, restLength));
        active_Rod_Info->UpdateRopeVisuals(rs->mat_Active, rs->mat_RopeEndsActive, rs->RopeEndActiveScale);
        SetSubSteps(SimUpdaterActiveSubSteps);
        // Must happen before the tail, because ActivateAllRods reaches only the rods in this list.
        SpawnedRodsInfo.push_back(active_Rod_Info);
        co_await NextPhysicsStep{};
    } else {
        if (SceneObject* rodObject = rs->ActiveRodTransform.Get()) {
            // The object leaves its parent, the solver and the tweens before the wait, so none of
            // them still works on it when it is destroyed a step later.
            rodObject->SetParent(nullptr, true);
            if (RopeSolver* solver = rs->solver.Get())
                if (RodActor* actor = active_Rod.Get()) solver->RemoveActor(actor);
            if (Tweens* tweens = GetScene().System<Tweens>()) tweens->Kill(rodObject->GetTransform(), false);
            co_await NextPhysicsStep{};
            // The slot is read again: the finish may have run twice on the same rod.
            if (SceneObject* o = rs->ActiveRodTransform.Get()) GetScene().Destroy(o);
            co_await NextPhysicsStep{};
        } else {
            co_await NextPhysicsStep{};
        }
        dp->RemoveEndPointTransform();
        dp->RemoveStartTransform();
        SetSubSteps(SimUpdaterActiveSubSteps);
        co_await NextPhysicsStep{};
    }

    ActivateAllRods();
    PositionPoints = {};
    CurrentRodCreated = false;
    // From here on another FinishRopeCompleted returns at once, until a new blueprint exists.
    active_blueprint.reset();
    rs->ActiveRodTransform.Reset();
    // Unlike the rope builder, which sets its flag to true at this point, the rod builder ends the
    // stroke with drawing switched off.
    CanDrawRod = false;
    active_RopeMeshRenderer.Reset();
    active_Rod.Reset();
    active_RodRenderer.Reset();
    active_attachment1.Reset();
    active_attachment2.Reset();
    if (RGOM && RGOM->InGameMgr) RGOM->InGameMgr->StartDropping();
}

void DrawRod::ActivateAllRods() {
    // Indexed: activation must not be disturbed by a record appended meanwhile.
    for (size_t i = 0; i < SpawnedRodsInfo.size(); ++i) {
        RodInfo* record = SpawnedRodsInfo[i].Get();
        if (!record) continue;
        RodActor* actor = record->rod.Get();
        // A missing or inactive rod is only reported. An inactive actor is still switched below,
        // and the loop goes on to the other records.
        if (!actor || !actor->GameObject().ActiveInHierarchy())
            GetLog().Error("Crit Error, rope is stupid + " + std::to_string(record->rodNumber));
        if (actor) {
            // Passing through off makes an actor that was already enabled go through a full
            // disable and enable as well. It ends enabled either way.
            actor->SetEnabled(true);
            actor->SetEnabled(false);
            actor->SetEnabled(true);
        }
        record->ScaleRopeEnds(rb->HasValidStartAttachment, rb->HasValidEndAttachment);
    }
}

}  // namespace rc
