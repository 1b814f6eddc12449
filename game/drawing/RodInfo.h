#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "game/drawing/LineInfo.h"

namespace rc {

class RopeSettings;
class RodActor;
class MeshRenderer;
class ParticleAttachment;
class Material;

/// The record of one rod, on the rod's own object: its number, actor, renderer, attachments
/// and its two end markers (display spheres), which it spawns, places on the rod's first and
/// last particles and styles for each phase (being drawn, finished, active).
class RodInfo : public LineInfo {
    RC_COMPONENT(RodInfo)
public:
    int32_t rodNumber = 0;
    Ref<RodActor> rod;
    Ref<MeshRenderer> rodMeshRenderer;

    /// Fill the record at the rod's finish.
    void AssingRopeInfo(int RopeNumber, RodActor* actor, MeshRenderer* active_RopeMeshRenderer,
                        ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment);
    /// Materials of the tube and the markers, then the markers' uniform scale.
    void UpdateRopeVisuals(const std::shared_ptr<const Material>& ropeMat,
                           const std::shared_ptr<const Material>& ropeEndsMat, float endsScale);

private:
    LineActor* Line() const override;
    void FindOwnParts() override;
    int EndMarkerParticle(const RopeElement& last) const override;
    void SetRopeMaterial(const std::shared_ptr<const Material>& ropeMat,
                         const std::shared_ptr<const Material>& ropeEndsMat);
    void SetRopeEndsScale(float endsScale);
};

}  // namespace rc
