#include "game/drawing/RodInfo.h"

#include "game/drawing/ObjectLayer.h"
#include "game/drawing/RopeSettings.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RodInfo, "RodInfo") {}

void RodInfo::SelfInitialize() {
    if (isSelfInitialized) return;
    rs = GetComponentInParent<RopeSettings>();
    rodMeshRenderer = GetComponent<MeshRenderer>();
    rod = GetComponent<RodActor>();
    isSelfInitialized = true;
}

void RodInfo::AssingRopeInfo(int RopeNumber, RodActor* actor, MeshRenderer* active_RopeMeshRenderer,
                             ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment) {
    GetLog().Info("Rope SelfInitialize");
    SelfInitialize();
    rod = actor;
    rodNumber = RopeNumber;
    rodMeshRenderer = active_RopeMeshRenderer;
    StartAttachment = start_Attachment;
    EndAttachment = End_Attachment;
    if (rs) isInitialized = true;
}

MeshRenderer* RodInfo::SpawnDisplaySphere() {
    if (!rs) return nullptr;
    const Transform& self = GetTransform();
    SceneObject* o =
        Require<ObjectPool>().Spawn(rs->DisplaySpheres, self.Position(), self.Rotation(), &GameObject());
    return o ? o->GetComponent<MeshRenderer>() : nullptr;
}

bool RodInfo::ParticlePosition(int k, glm::vec3& out) const {
    RodActor* actor = rod.Get();
    RopeSolver* solver = actor ? actor->GetSolver() : nullptr;
    if (!solver) return false;
    const auto positions = solver->GetPositions();
    if (k < 0 || k >= static_cast<int>(positions.size())) return false;
    out = glm::vec3(positions[static_cast<size_t>(k)]);
    return true;
}

void RodInfo::SpawnStartPoint(const glm::vec3& StartPosition, bool ValidStartAttachment) {
    hasValidStartAttachment = ValidStartAttachment;
    SelfInitialize();
    if (!StartDisplayMesh) StartDisplayMesh = SpawnDisplaySphere();
    if (MeshRenderer* m = StartDisplayMesh.Get()) {
        m->GetTransform().SetPosition(StartPosition);
        if (rs) SetObjectLayer(m->GameObject(), rs->RopeLayer);
    }
    StartMeshSpawned = true;
}

void RodInfo::ScaleRopeEnds(bool ValidStartAttachment, bool ValidEndAttachment) {
    hasValidEndAttachment = ValidEndAttachment;
    hasValidStartAttachment = ValidStartAttachment;
    if (!rod) return;
    PositionStartPoint(hasValidStartAttachment);
    SpawnEndDisplay(ValidEndAttachment);
}

void RodInfo::PositionStartPoint(bool ValidStartAttachment) {
    if (!isInitialized) return;
    MeshRenderer* marker = StartDisplayMesh.Get();
    int k = 0;
    if (rod->GetRestLength() > rs->MinimumRopeLength)
        if (auto e = rod->GetElementAt(0.0f)) k = e->firstParticle;
    glm::vec3 p;
    if (marker && ParticlePosition(k, p)) marker->GetTransform().SetPosition(p);
    if (marker && ValidStartAttachment && StartAttachment)
        if (SceneObject* target = StartAttachment->Target.Get()) marker->GameObject().SetParent(target, true);
}

void RodInfo::SpawnEndDisplay(bool ValidEndAttachment) {
    SelfInitialize();
    if (EndMeshSpawned || EndDisplayMesh || !EndAttachment) return;
    EndDisplayMesh = SpawnDisplaySphere();
    MeshRenderer* marker = EndDisplayMesh.Get();
    int k = 0;
    if (rod && rs && rod->GetRestLength() > rs->MinimumRopeLength)
        if (auto e = rod->GetElementAt(1.0f)) k = e->secondParticle;
    glm::vec3 p;
    if (marker && ParticlePosition(k, p)) marker->GetTransform().SetPosition(p);
    if (marker && ValidEndAttachment)
        if (SceneObject* target = EndAttachment->Target.Get()) marker->GameObject().SetParent(target, true);
    if (marker && rs) SetObjectLayer(marker->GameObject(), rs->RopeLayer);
    EndMeshSpawned = true;
}

void RodInfo::SetRopeMaterial(const std::shared_ptr<const Material>& ropeMat,
                              const std::shared_ptr<const Material>& ropeEndsMat) {
    if (MeshRenderer* r = rodMeshRenderer.Get()) r->SetSharedMaterial(ropeMat);
    if (StartMeshSpawned)
        if (MeshRenderer* m = StartDisplayMesh.Get()) m->SetSharedMaterial(ropeEndsMat);
    if (EndMeshSpawned)
        if (MeshRenderer* m = EndDisplayMesh.Get()) m->SetSharedMaterial(ropeEndsMat);
}

void RodInfo::SetRopeEndsScale(float endsScale) {
    const glm::vec3 s(endsScale);
    if (StartMeshSpawned)
        if (MeshRenderer* m = StartDisplayMesh.Get()) m->GetTransform().SetLocalScale(s);
    if (EndMeshSpawned)
        if (MeshRenderer* m = EndDisplayMesh.Get()) m->GetTransform().SetLocalScale(s);
}

void RodInfo::UpdateRopeVisuals(const std::shared_ptr<const Material>& ropeMat,
                                const std::shared_ptr<const Material>& ropeEndsMat, float endsScale) {
    SetRopeMaterial(ropeMat, ropeEndsMat);
    SetRopeEndsScale(endsScale);
}

}  // namespace rc
