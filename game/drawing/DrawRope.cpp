/*
 * Grows a simulated rope under the finger while a stroke is drawn. CalculateMinimumDisplacement
 * filters the finger's positions and stores the accepted ones as points; the first accepted sample
 * creates the rope's object with its actor disabled, and each later one rebuilds the whole path
 * from the start marker, all stored points and the end marker. CurrentRopeCreated selects between
 * the two steps, and CanDrawRope, closed on creation, stays closed until the finish opens it
 * again. Awake must have found the sibling components before a stroke begins.
 */
#include "game/drawing/DrawRope.h"

#include <cmath>
#include <string>

#include <glm/gtx/quaternion.hpp>

#include "game/drawing/DrawPoints.h"
#include "game/drawing/ObjectLayer.h"
#include "game/drawing/RopeAttachable.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeInfo.h"
#include "game/drawing/RopeSettings.h"
#include "game/drawing/StrokePoint.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeBlueprint.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(DrawRope, "DrawRope") {
    t.Field("AllowRopeDrawing", &DrawRope::AllowRopeDrawing)
        .Field("CanDrawRope", &DrawRope::CanDrawRope)
        .Field("EmptyTemplate", &DrawRope::EmptyTemplate)
        .Op("CalculateMinimumDisplacement", &DrawRope::CalculateMinimumDisplacement)
        .Op("FinishRopeCompleted", &DrawRope::FinishRopeCompleted)
        .Op("ActivateAllRopes", &DrawRope::ActivateAllRopes);
}

const uint32_t DrawRope::RopeCPFilter = 0xFFFF0001u;
const float DrawRope::RopeCPMass = 0.1f;
const float DrawRope::RopeCPRotMass = 0.1f;
const float DrawRope::RopeCPThickness = 1.0f;

// The sample step tolerates a missing dp or rs, but CreateRope and GenerateRope use rb without a
// test, so the RopeBrain has to be present on the same object.
void DrawRope::Awake() {
    dp = GetComponent<DrawPoints>();
    rb = GetComponent<RopeBrain>();
    rs = GetComponent<RopeSettings>();
}

// Markers and stroke points hold world positions, while the path's control points are given in
// this component's local space. Convert through here before calling AddCP.
glm::vec3 DrawRope::ToHandler(const glm::vec3& world) const {
    return GetTransform().InverseTransformPoint(world);
}

void DrawRope::CalculateMinimumDisplacement() {
    // A finger that was already down when this handler was made has no start marker.
    if (!dp || !rs || !dp->StartPointTransform) return;
    const glm::vec3 pos = dp->CurrentMousePosition;
    // A NaN would slip through the distance test below, since comparing with NaN is false, and
    // once stored in LastCachedPos it would let every later sample through too.
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
        GetLog().Warning("stroke sample dropped: not a finite position");
        return;
    }
    // With a minimum of 0.5, a move of 0.5 is dropped and one of 0.6 accepted. The cached position
    // changes only on acceptance, so small slow moves add up until they pass.
    if (glm::distance(pos, LastCachedPos) <= rs->RopeMinimumDrawDistance) return;
    AddStrokePoint(Require<ObjectPool>(), EmptyTemplate, pos, rs->RopePointsHolder.Get(), PositionPoints);
    LastCachedPos = pos;
    // The point is stored first because GenerateRope reads the list. If CreateRope is refused by
    // its flags, the points still collect and the next accepted sample tries again.
    if (CurrentRopeCreated)
        GenerateRope();
    else
        CreateRope();
}

void DrawRope::CreateRope() {
    if (!CanDrawRope || !AllowRopeDrawing) return;
    active_blueprint = std::make_shared<RopeBlueprint>();
    active_blueprint->SetResolution(rs->RopeResoluion);
    active_blueprint->SetThickness(rs->RopeBlueprintThickness);

    SceneObject* ropeObject = GetScene().Instantiate(*EmptyTemplate, nullptr);
    ropeObject->SetName("Rope Transform - " + std::to_string(SpawnedRopesInfo.size()));
    rs->ActiveRopeTransform = ropeObject;
    ropeObject->SetParent(rs->solver ? &rs->solver->GameObject() : nullptr, true);

    RopeActor* actor = ropeObject->AddComponent<RopeActor>();
    active_Rope = actor;
    // The actor stays disabled while the rope is drawn and finished; in this class
    // ActivateAllRopes is what enables it.
    actor->SetEnabled(false);
    actor->SetSurfaceCollisions(rs->SurfaceCollisions);
    actor->SetSelfCollisions(rs->SelfCollisions);

    active_Rope_Info = ropeObject->AddComponent<RopeInfo>();
    ExtrudedRenderer* renderer = ropeObject->AddComponent<ExtrudedRenderer>();
    active_RopeRenderer = renderer;
    active_attachment1 = ropeObject->AddComponent<ParticleAttachment>();
    active_attachment2 = ropeObject->AddComponent<ParticleAttachment>();

    // Looked up rather than added here, so it may be null, and the slot then stays empty.
    MeshRenderer* mesh = ropeObject->GetComponent<MeshRenderer>();
    active_RopeMeshRenderer = mesh;
    if (mesh) mesh->ReceiveShadows = false;
    renderer->SetSection(rs->SimRopeSection);
    renderer->SetThicknessScale(rs->RopeMeshThickessScale);
    actor->SetMaxBending(rs->RopeMaxBend);
    SetObjectLayer(*ropeObject, rs->RopeLayer);

    // On an attachable the rope starts on its surface, nearest the finger.
    const glm::vec3 start = ToHandler(dp->StartPointTransform->GetTransform().Position());
    // End 1 is the start of the stroke and end 2 its release, as the finish uses them.
    const RopeAttachmentInfo info = rb->GetAttachmentInfo(1);
    const RopeAttachable* attachable = info.found ? info.attachable.Get() : nullptr;
    const Collider* collider = attachable ? attachable->MainCollider.Get() : nullptr;
    if (collider)
        active_Rope_Info->SpawnStartPoint(collider->ClosestPoint(start), true);
    else
        active_Rope_Info->SpawnStartPoint(start, false);

    // Closes the gate against a second rope in the same stroke and sends the following samples to
    // GenerateRope.
    CanDrawRope = false;
    CurrentRopeCreated = true;
}

// Only appends to the path. The caller must then flush it and regenerate the blueprint before
// giving it back to the actor.
void DrawRope::AddCP(const glm::vec3& position, const glm::vec3& inTangent, const glm::vec3& outTangent,
                     const std::string& name) {
    active_blueprint->Path().Add(position, inTangent, outTangent, glm::vec3(0.0f, 1.0f, 0.0f), RopeCPMass,
                                 RopeCPRotMass, RopeCPThickness, RopeCPFilter, glm::vec4(1.0f), name);
}

void DrawRope::GenerateRope() {
    if (!CurrentRopeCreated || !active_Rope || !dp->StartPointTransform || !dp->EndPointTransform ||
        PositionPoints.empty())
        return;
    RopeActor* actor = active_Rope.Get();
    // The actor lets go of the blueprint while its path is rebuilt and gets it back only after
    // generation.
    actor->SetBlueprint(nullptr);
    active_blueprint->Path().Clear();

    const float tangent = rs->TangentDistance;
    // Gives a vector of length TangentDistance along v: with a distance of 0.25, (0, 2, 0) becomes
    // (0, 0.25, 0).
    auto T = [tangent](const glm::vec3& v) { return SafeNormalize(v) * tangent; };
    auto at = [&](size_t i) {
        const SceneObject* p = PositionPoints[i].Get();
        return p ? ToHandler(p->GetTransform().Position()) : glm::vec3(0.0f);
    };
    const glm::vec3 S = ToHandler(dp->StartPointTransform->GetTransform().Position());
    const glm::vec3 E = ToHandler(dp->EndPointTransform->GetTransform().Position());
    const size_t n = PositionPoints.size();

    glm::vec3 t = T(at(0) - S);
    AddCP(S, -t, t, "start");
    // These policies add a point on the start attachable's surface right after the start. Its zero
    // tangents give it no handles.
    if (rb->ropeType == RopeAttachmentType::OnlyAttachments || rb->ropeType == RopeAttachmentType::Hybrid) {
        const RopeAttachmentInfo info = rb->GetAttachmentInfo(1);
        const RopeAttachable* attachable = info.found ? info.attachable.Get() : nullptr;
        if (const Collider* c = attachable ? attachable->MainCollider.Get() : nullptr)
            AddCP(c->ClosestPoint(S), glm::vec3(0.0f), glm::vec3(0.0f), "end");
    }
    glm::vec3 prev = at(0);
    for (size_t i = 0; i < n; ++i) {
        const glm::vec3 p = i == 0 ? prev : at(i);
        // For the first sample prev is the sample itself and the difference would be zero, so its
        // direction is taken from the start. With S at the origin and samples (1, 0, 0) and (1, 2,
        // 0), the directions are +x, then +y, and the path has four points: start, 0, 1 and end.
        t = i == 0 ? T(p - S) : T(p - prev);
        AddCP(p, -t, t, std::to_string(i));
        prev = p;
    }
    t = T(E - prev);
    AddCP(E, -t, t, "end");

    // The path must be complete and flushed before the blueprint is generated from it, and
    // generated before the actor takes it.
    active_blueprint->Path().Flush();
    active_blueprint->GenerateImmediate();
    actor->SetBlueprint(active_blueprint);
    SetRopeMaterial(active_Rope_Info.Get(), rs->mat_BeingDrawn);
}

void DrawRope::SetRopeMaterial(RopeInfo* info, const std::shared_ptr<const Material>& mat) {
    if (info) info->SetRopeMaterial(mat);
}

}  // namespace rc
