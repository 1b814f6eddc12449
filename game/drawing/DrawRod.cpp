/*
 * Turns a pointer stroke into a simulated rod while it is being drawn.
 * CalculateMinimumDisplacement filters pointer samples by distance and stores the accepted ones as
 * stroke points. The first accepted point leads to CreateRod, which builds the rod object and its
 * components; later ones lead to GenerateRod, which rebuilds the blueprint from all the stored
 * points. The two share PositionPoints, active_blueprint and the flag CurrentRodCreated. Init has
 * to run first, because the other methods use dp and rs without a null check.
 */
#include "game/drawing/DrawRod.h"

#include <cmath>
#include <memory>
#include <string>

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "game/drawing/DrawPoints.h"
#include "game/drawing/ObjectLayer.h"
#include "game/drawing/RodInfo.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeSettings.h"
#include "game/drawing/StrokePoint.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RodBlueprint.h"
#include "platform/rope/RopeFixedUpdater.h"
#include "platform/rope/RopeSection.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(DrawRod, "DrawRod") {
    t.Field("AllowRodDrawing", &DrawRod::AllowRodDrawing)
        .Field("EmptyTemplate", &DrawRod::EmptyTemplate)
        .Op("FinishRopeCompleted", &DrawRod::FinishRopeCompleted)
        .Op("ActivateAllRods", &DrawRod::ActivateAllRods);
}

const float DrawRod::RodCPMass = 0.1f;
const float DrawRod::RodCPRotMass = 0.01f;
const float DrawRod::RodCPThickness = 1.0f;
const int DrawRod::SimUpdaterDrawSubSteps = 1;
const int DrawRod::SimUpdaterActiveSubSteps = 8;

void DrawRod::Init(RefGOManager* rgom) {
    RGOM = rgom;
    dp = GetComponent<DrawPoints>();
    rb = GetComponent<RopeBrain>();
    rs = GetComponent<RopeSettings>();
    CurSimFixedUpdater = GameObject().GetComponentInChildren<RopeFixedUpdater>();
    // Held as a signed number (-65535); AddCPToBlueprint casts it back to uint32_t, which restores
    // the same bits.
    CollideEverythingFilter = static_cast<int32_t>(0xFFFF0001u);
}

void DrawRod::SetSubSteps(int substeps) {
    if (RopeFixedUpdater* u = CurSimFixedUpdater.Get()) u->SetSubsteps(substeps);
}

void DrawRod::CalculateMinimumDisplacement() {
    // A finger that was already down when this handler was made (a retry pressed mid-stroke)
    // has no start marker: its stroke belongs to no rod.
    if (!dp->StartPointTransform) return;
    Haptics& haptics = Require<Haptics>();
    const glm::vec3 pos = dp->CurrentMousePosition;
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z)) {
        // No such point can be part of a rod: the solver would spread it to every particle.
        GetLog().Warning("stroke sample dropped: not a finite position");
        return;
    }
    // The distance is measured from the last accepted point, not the last sample, so slow movement
    // still adds up. With a minimum of 0.2, a sample 0.15 away is dropped and a following one 0.25
    // away is kept. A distance equal to the minimum is dropped too.
    if (glm::distance(pos, LastCachedPos) <= rs->RopeMinimumDrawDistance) {
        haptics.Play(HapticType::Selection);
        return;
    }
    // Stored before the branch below so that GenerateRod already sees the new point as the end of
    // the rod.
    AddStrokePoint(Require<ObjectPool>(), EmptyTemplate, pos, rs->RopePointsHolder.Get(), PositionPoints);
    LastCachedPos = pos;
    if (CurrentRodCreated)
        GenerateRod();
    else
        CreateRod();
    haptics.Play(HapticType::HeavyImpact);
}

// Needs a live start marker, which CalculateMinimumDisplacement has checked. Clearing CanDrawRod
// at the end stops a second rod from being started until it is set again.
void DrawRod::CreateRod() {
    if (!CanDrawRod || !AllowRodDrawing) return;
    active_blueprint = std::make_shared<RodBlueprint>();
    active_blueprint->SetResolution(rs->RodResoluion);
    active_blueprint->SetThickness(rs->RodBlueprintThickness);
    active_blueprint->SetKeepInitialShape(true);

    SceneObject* rodObject =
        Require<ObjectPool>().Spawn(EmptyTemplate, glm::vec3(0.0f), glm::identity<glm::quat>(), nullptr);
    rodObject->SetName("Rod Transform - " + std::to_string(SpawnedRodsInfo.size()));
    rs->ActiveRodTransform = rodObject;
    rodObject->SetParent(rs->solver ? &rs->solver->GameObject() : nullptr, true);

    RodActor* actor = rodObject->AddComponent<RodActor>();
    active_Rod = actor;
    // The actor has no blueprint yet; GenerateRod supplies one once there are two points.
    actor->SetEnabled(false);
    actor->SetSurfaceCollisions(rs->RodSurfaceCollisions);
    actor->SetSelfCollisions(rs->RodSelfCollisions);

    active_Rod_Info = rodObject->AddComponent<RodInfo>();
    ExtrudedRenderer* renderer = rodObject->AddComponent<ExtrudedRenderer>();
    active_RodRenderer = renderer;
    active_attachment1 = rodObject->AddComponent<ParticleAttachment>();
    active_attachment2 = rodObject->AddComponent<ParticleAttachment>();

    MeshRenderer* mesh = rodObject->GetComponent<MeshRenderer>();
    active_RopeMeshRenderer = mesh;
    if (mesh) mesh->ReceiveShadows = false;
    // The rod is a few pixels thick, where six sides with smooth normals look as round as more.
    static const std::shared_ptr<const RopeSection> kRodSection =
        std::make_shared<RopeSection>(RopeSection::Circle(6));
    // A section from the settings wins; otherwise all rods share the one static circle, built on
    // the first call.
    renderer->SetSection(rs->SimRodSection ? rs->SimRodSection : kRodSection);
    renderer->SetThicknessScale(rs->RopeMeshThickessScale);
    SetObjectLayer(*rodObject, rs->RopeLayer);

    // The marker lives at the scene root, so its world position is converted to this object's
    // local space.
    const glm::vec3 start =
        GetTransform().InverseTransformPoint(dp->StartPointTransform->GetTransform().Position());
    active_Rod_Info->SpawnStartPoint(start, false);

    CanDrawRod = false;
    CurrentRodCreated = true;
    SetSubSteps(SimUpdaterDrawSubSteps);
}

void DrawRod::GenerateRod() {
    if (!CurrentRodCreated || !active_Rod || !dp->StartPointTransform || !dp->EndPointTransform ||
        PositionPoints.size() < 2)
        return;
    RodActor* actor = active_Rod.Get();
    // The actor shares this blueprint, so it is detached while the path is cleared and refilled,
    // and gets it back only after generation.
    actor->SetBlueprint(nullptr);
    RopePath& path = active_blueprint->Path();
    path.Clear();

    const int n = static_cast<int>(PositionPoints.size());
    auto at = [&](int i) {
        const SceneObject* p = PositionPoints[static_cast<size_t>(i)].Get();
        return p ? p->GetTransform().Position() : glm::vec3(0.0f);
    };
    glm::vec3 next = at(0);
    for (int i = 0; i < n; ++i) {
        const glm::vec3 cur = next;
        glm::vec3 d;
        // Each point aims at the next one; the last has none and reuses the direction of the final
        // segment. Points (0,0), (1,0), (1,2) give directions (1,0), (0,2), (0,2), then tangents
        // (0.1,0), (0,0.1), (0,0.1).
        if (i < n - 1) {
            next = at(i + 1);
            d = next - cur;
        } else {
            d = cur - at(n - 2);
        }
        const glm::vec3 forward = SafeNormalize(d) * 0.1f;
        std::string name = i == 0 ? "start" : i == n - 1 ? "end" : "cp_" + std::to_string(i);
        AddCPToBlueprint(*active_blueprint, cur, forward, name);
    }
    path.Flush();
    active_blueprint->GenerateImmediate();
    actor->SetBlueprint(active_blueprint);

    // Read after SetBlueprint so the length belongs to the new shape. Scaling by it, (1, 3) for a
    // rest length of 3, keeps the texture from stretching as the rod grows.
    active_RodRenderer->SetTextureScale(glm::vec2(1.0f, actor->GetRestLength()));
    active_Rod_Info->UpdateRopeVisuals(rs->mat_BeingDrawn, rs->mat_BeingDrawn, rs->RopeEndsInactiveScale);
}

void DrawRod::AddCPToBlueprint(RodBlueprint& blueprint, const glm::vec3& newPos, const glm::vec3& forward,
                               const std::string& name) {
    // The in and out tangents are exact opposites, so the curve passes through the point without a
    // kink.
    blueprint.Path().Add(newPos, -forward, forward, glm::vec3(0.0f, 1.0f, 0.0f), RodCPMass, RodCPRotMass,
                         RodCPThickness, static_cast<uint32_t>(CollideEverythingFilter), glm::vec4(1.0f),
                         name);
}

}  // namespace rc
