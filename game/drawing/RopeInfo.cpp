#include "game/drawing/RopeInfo.h"

#include "game/drawing/ObjectLayer.h"
#include "game/drawing/RopeSettings.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeInfo, "RopeInfo") {
    t.Op("MakeTearable", &RopeInfo::MakeTearable);
}

void RopeInfo::SelfInitialize() {
    if (isSelfInitialized) return;
    rs = GetComponentInParent<RopeSettings>();
    ropeMeshRenderer = GetComponent<MeshRenderer>();
    rope = GetComponent<RopeActor>();
    isSelfInitialized = true;
}

void RopeInfo::AssingRopeInfo(int RopeNumber, RopeActor* actor, MeshRenderer* active_RopeMeshRenderer,
                              ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment) {
    GetLog().Info("Rope SelfInitialize");
    SelfInitialize();
    rope = actor;
    ropeNumber = RopeNumber;
    ropeMeshRenderer = active_RopeMeshRenderer;
    StartAttachment = start_Attachment;
    EndAttachment = End_Attachment;
    if (rs) isInitialized = true;
}

MeshRenderer* RopeInfo::SpawnDisplaySphere() {
    if (!rs) return nullptr;
    const Transform& self = GetTransform();
    SceneObject* o =
        Require<ObjectPool>().Spawn(rs->DisplaySpheres, self.Position(), self.Rotation(), &GameObject());
    return o ? o->GetComponent<MeshRenderer>() : nullptr;
}

bool RopeInfo::ParticlePosition(int k, glm::vec3& out) const {
    RopeActor* actor = rope.Get();
    RopeSolver* solver = actor ? actor->GetSolver() : nullptr;
    if (!solver) return false;
    const auto positions = solver->GetPositions();
    if (k < 0 || k >= static_cast<int>(positions.size())) return false;
    out = glm::vec3(positions[static_cast<size_t>(k)]);
    return true;
}

void RopeInfo::SpawnStartPoint(const glm::vec3& StartPosition, bool ValidStartAttachment) {
    hasValidStartAttachment = ValidStartAttachment;
    SelfInitialize();
    if (!StartDisplayMesh) StartDisplayMesh = SpawnDisplaySphere();
    if (MeshRenderer* m = StartDisplayMesh.Get()) {
        m->GetTransform().SetPosition(StartPosition);
        if (rs) SetObjectLayer(m->GameObject(), rs->RopeLayer);
    }
    StartMeshSpawned = true;
}

void RopeInfo::ScaleRopeEnds(bool ValidStartAttachment, bool ValidEndAttachment) {
    hasValidEndAttachment = ValidEndAttachment;
    hasValidStartAttachment = ValidStartAttachment;
    if (!rope) return;
    PositionStartPoint(hasValidStartAttachment);
    SpawnEndDisplay(ValidEndAttachment);
}

void RopeInfo::PositionStartPoint(bool ValidStartAttachment) {
    if (!isInitialized) return;
    MeshRenderer* marker = StartDisplayMesh.Get();
    int k = 0;
    if (rope->GetRestLength() > rs->MinimumRopeLength)
        if (auto e = rope->GetElementAt(0.0f)) k = e->firstParticle;
    glm::vec3 p;
    if (marker && ParticlePosition(k, p)) marker->GetTransform().SetPosition(p);
    if (marker && ValidStartAttachment && StartAttachment)
        if (SceneObject* target = StartAttachment->Target.Get()) marker->GameObject().SetParent(target, true);
}

void RopeInfo::SpawnEndDisplay(bool ValidEndAttachment) {
    SelfInitialize();
    if (EndMeshSpawned || EndDisplayMesh || !EndAttachment) return;
    EndDisplayMesh = SpawnDisplaySphere();
    MeshRenderer* marker = EndDisplayMesh.Get();
    // The rope's last-but-one particle: the last one sits on the attachable's surface.
    int k = 0;
    if (rope && rs && rope->GetRestLength() > rs->MinimumRopeLength)
        if (auto e = rope->GetElementAt(1.0f)) k = e->firstParticle;
    glm::vec3 p;
    if (marker && ParticlePosition(k, p)) marker->GetTransform().SetPosition(p);
    if (marker && ValidEndAttachment)
        if (SceneObject* target = EndAttachment->Target.Get()) marker->GameObject().SetParent(target, true);
    if (marker && rs) SetObjectLayer(marker->GameObject(), rs->RopeLayer);
    EndMeshSpawned = true;
}

void RopeInfo::SetRopeMaterial(const std::shared_ptr<const Material>& mat) {
    if (!mat) return;
    if (StartMeshSpawned)
        if (MeshRenderer* m = StartDisplayMesh.Get()) m->SetMaterial(*mat);
    if (EndMeshSpawned)
        if (MeshRenderer* m = EndDisplayMesh.Get()) m->SetMaterial(*mat);
    if (MeshRenderer* r = ropeMeshRenderer.Get()) r->SetMaterial(*mat);
}

void RopeInfo::MakeTearable() {
    RopeActor* actor = rope.Get();
    if (!actor || !rs) return;
    actor->SetTearingEnabled(true);
    actor->SetTearRate(rs->RopeTearingRate);
    actor->SetTearResistance(rs->RopeTearingResistance);
}

}  // namespace rc
