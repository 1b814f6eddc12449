/*
 * Ties the shared marker logic to a rope actor, colours the rope with its markers and can switch
 * on tearing. The base class asks Line for the actor on each use, so it follows the one that
 * AssingRopeInfo stored last. That call also sets isInitialized, without which the start marker is
 * not moved to the rope.
 */
#include "game/drawing/RopeInfo.h"

#include "game/drawing/RopeSettings.h"
#include "platform/core/Log.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeTypes.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeInfo, "RopeInfo") {
    t.Op("MakeTearable", &RopeInfo::MakeTearable);
}

LineActor* RopeInfo::Line() const {
    return rope.Get();
}

void RopeInfo::FindOwnParts() {
    ropeMeshRenderer = GetComponent<MeshRenderer>();
    rope = GetComponent<RopeActor>();
}

int RopeInfo::EndMarkerParticle(const RopeElement& last) const {
    // The last-but-one particle: the last one sits on the attachable's surface.
    return last.firstParticle;
}

void RopeInfo::AssingRopeInfo(int RopeNumber, RopeActor* actor, MeshRenderer* active_RopeMeshRenderer,
                              ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment) {
    GetLog().Info("Rope SelfInitialize");
    // Has to precede the assignments: its first run looks up the actor and renderer on the object
    // and would replace the ones passed in.
    SelfInitialize();
    rope = actor;
    ropeNumber = RopeNumber;
    ropeMeshRenderer = active_RopeMeshRenderer;
    StartAttachment = start_Attachment;
    EndAttachment = End_Attachment;
    if (rs) isInitialized = true;
}

void RopeInfo::SetRopeMaterial(const std::shared_ptr<const Material>& mat) {
    // The material is dereferenced below, so a null one leaves the rope and markers as they were.
    if (!mat) return;
    if (StartMeshSpawned)
        if (MeshRenderer* m = StartDisplayMesh.Get()) m->SetMaterial(*mat);
    if (EndMeshSpawned)
        if (MeshRenderer* m = EndDisplayMesh.Get()) m->SetMaterial(*mat);
    if (MeshRenderer* r = ropeMeshRenderer.Get()) r->SetMaterial(*mat);
}

// Needs the settings from an earlier SelfInitialize. Rate and resistance are passed on at this
// moment; a later change in the settings takes another call to reach the actor.
void RopeInfo::MakeTearable() {
    RopeActor* actor = rope.Get();
    if (!actor || !rs) return;
    actor->SetTearingEnabled(true);
    actor->SetTearRate(rs->RopeTearingRate);
    actor->SetTearResistance(rs->RopeTearingResistance);
}

}  // namespace rc
