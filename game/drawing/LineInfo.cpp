/*
 * Brings a line's two end markers into being and puts them on particles of the solver.
 * SpawnStartPoint makes the start marker while no simulated line is needed yet; ScaleRopeEnds
 * later moves it to the line's first element, then spawns the end marker once. Both routes go
 * through SelfInitialize, because the marker template and layer come from the settings. The
 * derived record supplies the actor through Line and picks the end particle, so the placing code
 * here serves both kinds of line.
 */
#include "game/drawing/LineInfo.h"

#include "game/drawing/ObjectLayer.h"
#include "game/drawing/RopeSettings.h"
#include "platform/pool/ObjectPool.h"
#include "platform/render/MeshRenderer.h"
#include "platform/rope/LineActor.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/SceneObject.h"

namespace rc {

// The lookup runs once, whether or not it finds settings, so the object must already sit under the
// handler at the first call.
void LineInfo::SelfInitialize() {
    if (isSelfInitialized) return;
    rs = GetComponentInParent<RopeSettings>();
    FindOwnParts();
    isSelfInitialized = true;
}

MeshRenderer* LineInfo::SpawnDisplaySphere() {
    if (!rs) return nullptr;
    const Transform& self = GetTransform();
    SceneObject* o =
        Require<ObjectPool>().Spawn(rs->DisplaySpheres, self.Position(), self.Rotation(), &GameObject());
    return o ? o->GetComponent<MeshRenderer>() : nullptr;
}

// On failure out keeps its old value, so callers must test the result before they read it. The
// test for k < 0 comes before the cast, since -1 as size_t would become a huge index.
bool LineInfo::ParticlePosition(int k, glm::vec3& out) const {
    LineActor* actor = Line();
    RopeSolver* solver = actor ? actor->GetSolver() : nullptr;
    if (!solver) return false;
    const auto positions = solver->GetPositions();
    if (k < 0 || k >= static_cast<int>(positions.size())) return false;
    out = glm::vec3(positions[static_cast<size_t>(k)]);
    return true;
}

void LineInfo::SpawnStartPoint(const glm::vec3& StartPosition, bool ValidStartAttachment) {
    hasValidStartAttachment = ValidStartAttachment;
    SelfInitialize();
    // A second call reuses the marker and just moves it.
    if (!StartDisplayMesh) StartDisplayMesh = SpawnDisplaySphere();
    if (MeshRenderer* m = StartDisplayMesh.Get()) {
        m->GetTransform().SetPosition(StartPosition);
        if (rs) SetObjectLayer(m->GameObject(), rs->RopeLayer);
    }
    StartMeshSpawned = true;
}

void LineInfo::ScaleRopeEnds(bool ValidStartAttachment, bool ValidEndAttachment) {
    hasValidEndAttachment = ValidEndAttachment;
    hasValidStartAttachment = ValidStartAttachment;
    if (!Line()) return;
    PositionStartPoint(hasValidStartAttachment);
    SpawnEndDisplay(ValidEndAttachment);
}

void LineInfo::PositionStartPoint(bool ValidStartAttachment) {
    // isInitialized is set by the records when rs was found, which is why rs is used below without
    // a test.
    if (!isInitialized) return;
    LineActor* line = Line();
    MeshRenderer* marker = StartDisplayMesh.Get();
    int k = 0;
    if (line && line->GetRestLength() > rs->MinimumRopeLength)
        if (auto e = line->GetElementAt(0.0f)) k = e->firstParticle;
    glm::vec3 p;
    if (marker && ParticlePosition(k, p)) marker->GetTransform().SetPosition(p);
    if (marker && ValidStartAttachment && StartAttachment)
        if (SceneObject* target = StartAttachment->Target.Get()) marker->GameObject().SetParent(target, true);
}

void LineInfo::SpawnEndDisplay(bool ValidEndAttachment) {
    SelfInitialize();
    // Without an end attachment nothing is marked as spawned, so a later call can still make the
    // marker.
    if (EndMeshSpawned || EndDisplayMesh || !EndAttachment) return;
    EndDisplayMesh = SpawnDisplaySphere();
    MeshRenderer* marker = EndDisplayMesh.Get();
    LineActor* line = Line();
    int k = 0;
    // With a minimum of 0.5, a line of rest length 0.5 keeps k at 0, while one of 0.6 takes the
    // particle from its last element.
    if (line && rs && line->GetRestLength() > rs->MinimumRopeLength)
        if (auto e = line->GetElementAt(1.0f)) k = EndMarkerParticle(*e);
    glm::vec3 p;
    if (marker && ParticlePosition(k, p)) marker->GetTransform().SetPosition(p);
    if (marker && ValidEndAttachment)
        if (SceneObject* target = EndAttachment->Target.Get()) marker->GameObject().SetParent(target, true);
    if (marker && rs) SetObjectLayer(marker->GameObject(), rs->RopeLayer);
    EndMeshSpawned = true;
}

}  // namespace rc
