#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class RopeSettings;
class RopeActor;
class MeshRenderer;
class ParticleAttachment;
class Material;

/// The record of one rope, on the rope's own object: its number, actor, renderer, attachments
/// and its two end markers, which it spawns and places on the rope's ends. One material serves
/// the tube and both markers in each phase; the markers keep their template's scale. It can
/// switch the rope to tearing.
class RopeInfo : public Component {
    RC_COMPONENT(RopeInfo)
public:
    bool isInitialized = false;
    bool isSelfInitialized = false;
    int32_t ropeNumber = 0;
    Ref<RopeActor> rope;
    Ref<MeshRenderer> ropeMeshRenderer;
    Ref<RopeSettings> rs;
    Ref<MeshRenderer> EndDisplayMesh;
    bool EndMeshSpawned = false;
    Ref<MeshRenderer> StartDisplayMesh;
    bool StartMeshSpawned = false;
    Ref<ParticleAttachment> StartAttachment;
    Ref<ParticleAttachment> EndAttachment;
    bool hasValidStartAttachment = false;
    bool hasValidEndAttachment = false;

    /// Fill the record at the rope's finish.
    void AssingRopeInfo(int RopeNumber, RopeActor* actor, MeshRenderer* active_RopeMeshRenderer,
                        ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment);
    /// Spawn (once) and place the start marker at a world position.
    void SpawnStartPoint(const glm::vec3& StartPosition, bool ValidStartAttachment);
    /// Record the flags and place both markers (the end marker is spawned once).
    void ScaleRopeEnds(bool ValidStartAttachment, bool ValidEndAttachment);
    /// One material for the tube (its own slot) and both markers.
    void SetRopeMaterial(const std::shared_ptr<const Material>& mat);
    /// Let the rope tear under load, at the handler's tear rate and resistance.
    void MakeTearable();

private:
    void SelfInitialize();
    void PositionStartPoint(bool ValidStartAttachment);
    void SpawnEndDisplay(bool ValidEndAttachment);
    MeshRenderer* SpawnDisplaySphere();
    /// World position of solver particle k of the rope, when the rope has a solver holding it.
    bool ParticlePosition(int k, glm::vec3& out) const;
};

}  // namespace rc
