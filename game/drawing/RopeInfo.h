#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "game/drawing/LineInfo.h"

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
class RopeInfo : public LineInfo {
    RC_COMPONENT(RopeInfo)
public:
    int32_t ropeNumber = 0;
    Ref<RopeActor> rope;
    Ref<MeshRenderer> ropeMeshRenderer;

    /// Fill the record at the rope's finish.
    void AssingRopeInfo(int RopeNumber, RopeActor* actor, MeshRenderer* active_RopeMeshRenderer,
                        ParticleAttachment* start_Attachment, ParticleAttachment* End_Attachment);
    /// One material for the tube (its own slot) and both markers.
    void SetRopeMaterial(const std::shared_ptr<const Material>& mat);
    /// Let the rope tear under load, at the handler's tear rate and resistance.
    void MakeTearable();

private:
    LineActor* Line() const override;
    void FindOwnParts() override;
    int EndMarkerParticle(const RopeElement& last) const override;
};

}  // namespace rc
