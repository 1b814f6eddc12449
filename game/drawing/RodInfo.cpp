/*
 * Ties the shared marker logic to a rod actor and dresses the rod and its markers. AssingRopeInfo
 * has to come before the base class can move the start marker, since it sets isInitialized.
 * UpdateRopeVisuals can then be called again for a new look; it changes materials and scale but
 * neither spawns nor moves anything.
 */
#include "game/drawing/RodInfo.h"

#include "game/drawing/RopeSettings.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeTypes.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RodInfo, "RodInfo") {}

LineActor* RodInfo::Line() const {
    return rod.Get();
}

void RodInfo::FindOwnParts() {
    rodMeshRenderer = GetComponent<MeshRenderer>();
    rod = GetComponent<RodActor>();
}

// When the last element joins particles 9 and 10, the marker goes on 10, the very tip of the rod.
int RodInfo::EndMarkerParticle(const RopeElement& last) const {
    return last.secondParticle;
}

void RodInfo::AssingRopeInfo(int RopeNumber, RodActor* actor, MeshRenderer* active_RopeMeshRenderer,
                             ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment) {
    GetLog().Info("Rope SelfInitialize");
    // Runs before the assignments because its first run fills rod and rodMeshRenderer from the
    // object, which would overwrite the values passed in.
    SelfInitialize();
    rod = actor;
    rodNumber = RopeNumber;
    rodMeshRenderer = active_RopeMeshRenderer;
    StartAttachment = start_Attachment;
    EndAttachment = End_Attachment;
    if (rs) isInitialized = true;
}

void RodInfo::SetRopeMaterial(const std::shared_ptr<const Material>& ropeMat,
                              const std::shared_ptr<const Material>& ropeEndsMat) {
    if (MeshRenderer* r = rodMeshRenderer.Get()) r->SetSharedMaterial(ropeMat);
    // The flag says that spawning was attempted; the reference is tested too, because the pool may
    // have given no marker.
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
