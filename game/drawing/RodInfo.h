#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class RopeSettings;
class RodActor;
class MeshRenderer;
class ParticleAttachment;
class Material;

/// The record of one rod, on the rod's own object: its number, actor, renderer, attachments
/// and its two end markers (display spheres), which it spawns, places on the rod's first and
/// last particles and styles for each phase (being drawn, finished, active).
class RodInfo : public Component {
    RC_COMPONENT(RodInfo)
public:
    bool isInitialized = false;
    bool isSelfInitialized = false;
    int32_t rodNumber = 0;
    Ref<RodActor> rod;
    Ref<MeshRenderer> rodMeshRenderer;
    Ref<RopeSettings> rs;
    Ref<MeshRenderer> EndDisplayMesh;
    bool EndMeshSpawned = false;
    Ref<MeshRenderer> StartDisplayMesh;
    bool StartMeshSpawned = false;
    Ref<ParticleAttachment> StartAttachment;
    Ref<ParticleAttachment> EndAttachment;
    bool hasValidStartAttachment = false;
    bool hasValidEndAttachment = false;

    /// Fill the record at the rod's finish.
    void AssingRopeInfo(int RopeNumber, RodActor* actor, MeshRenderer* active_RopeMeshRenderer,
                        ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment);
    /// Spawn (once) and place the start marker at a world position.
    void SpawnStartPoint(const glm::vec3& StartPosition, bool ValidStartAttachment);
    /// Record the flags and place both markers (the end marker is spawned once); sets no scale.
    void ScaleRopeEnds(bool ValidStartAttachment, bool ValidEndAttachment);
    /// Materials of the tube and the markers, then the markers' uniform scale.
    void UpdateRopeVisuals(const std::shared_ptr<const Material>& ropeMat,
                           const std::shared_ptr<const Material>& ropeEndsMat, float endsScale);

private:
    void SelfInitialize();
    void PositionStartPoint(bool ValidStartAttachment);
    void SpawnEndDisplay(bool ValidEndAttachment);
    void SetRopeMaterial(const std::shared_ptr<const Material>& ropeMat,
                         const std::shared_ptr<const Material>& ropeEndsMat);
    void SetRopeEndsScale(float endsScale);
    MeshRenderer* SpawnDisplaySphere();
    /// World position of solver particle k of the rod, when the rod has a solver holding it.
    bool ParticlePosition(int k, glm::vec3& out) const;
};

}  // namespace rc
