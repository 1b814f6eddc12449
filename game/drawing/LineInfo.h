#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class RopeSettings;
class LineActor;
class MeshRenderer;
class ParticleAttachment;
struct RopeElement;

/// What the record of a rod and of a rope share: the handler's settings, the two end markers
/// (display spheres) that it spawns and places on the line's ends, and the attachments that the
/// markers follow. The records add their own actor, number and renderer.
class LineInfo : public Component {
public:
    bool isInitialized = false;
    bool isSelfInitialized = false;
    Ref<RopeSettings> rs;
    Ref<MeshRenderer> EndDisplayMesh;
    bool EndMeshSpawned = false;
    Ref<MeshRenderer> StartDisplayMesh;
    bool StartMeshSpawned = false;
    Ref<ParticleAttachment> StartAttachment;
    Ref<ParticleAttachment> EndAttachment;
    bool hasValidStartAttachment = false;
    bool hasValidEndAttachment = false;

    /// Spawn (once) and place the start marker at a world position.
    void SpawnStartPoint(const glm::vec3& StartPosition, bool ValidStartAttachment);
    /// Record the flags and place both markers (the end marker is spawned once); sets no scale.
    void ScaleRopeEnds(bool ValidStartAttachment, bool ValidEndAttachment);

protected:
    /// The line's actor, when it has one.
    virtual LineActor* Line() const = 0;
    /// Find the record's own actor and renderer on its object.
    virtual void FindOwnParts() = 0;
    /// The particle of the line's last element that the end marker sits on.
    virtual int EndMarkerParticle(const RopeElement& last) const = 0;

    void SelfInitialize();

private:
    void PositionStartPoint(bool ValidStartAttachment);
    void SpawnEndDisplay(bool ValidEndAttachment);
    MeshRenderer* SpawnDisplaySphere();
    /// World position of solver particle k of the line, when a solver holds it.
    bool ParticlePosition(int k, glm::vec3& out) const;
};

}  // namespace rc
