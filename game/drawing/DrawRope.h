#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/drawing/RopeAttachmentInfo.h"
#include "platform/scene/Reflect.h"

namespace rc {

class Template;
class DrawPoints;
class RopeBrain;
class RopeSettings;
class RopeInfo;
class RopeActor;
class RopeBlueprint;
class ExtrudedRenderer;
class ParticleAttachment;
class MeshRenderer;
class Collider;
class Material;

/// The rope builder: samples the stroke like the rod builder and turns each stroke into a
/// simulated rope. On release the rope is tied to the attachables under its ends (or pinned in
/// space under the floating policy), retained or discarded, and the builder is ready for the
/// next stroke (DrawRopeFinish.cpp). Retained ropes stay still until ActivateAllRopes.
class DrawRope : public Component {
    RC_COMPONENT(DrawRope)
public:
    using OnRopeDrawn = std::function<void()>;

    bool AllowRopeDrawing = false;
    bool CanDrawRope = false;
    bool CurrentRopeCreated = false;
    Ref<RopeInfo> active_Rope_Info;
    Ref<DrawPoints> dp;
    Ref<RopeBrain> rb;
    Ref<RopeSettings> rs;
    Ref<RopeActor> active_Rope;
    Ref<ExtrudedRenderer> active_RopeRenderer;
    Ref<ParticleAttachment> active_attachment1;
    Ref<ParticleAttachment> active_attachment2;
    std::shared_ptr<RopeBlueprint> active_blueprint;
    Ref<MeshRenderer> active_RopeMeshRenderer;
    std::shared_ptr<const Template> EmptyTemplate;
    std::vector<Ref<RopeInfo>> SpawnedRopesInfo;
    glm::vec3 LastCachedPos{0.0f};
    std::vector<Ref<SceneObject>> PositionPoints;
    RopeAttachmentInfo StartAttachment;
    RopeAttachmentInfo EndtAttachment;

    static const uint32_t RopeCPFilter;
    static const float RopeCPMass;
    static const float RopeCPRotMass;
    static const float RopeCPThickness;

    void Awake() override;
    /// One point step of the stroke: adds a position point when the finger has moved far enough.
    void CalculateMinimumDisplacement();
    /// Finish the current stroke (its first step runs within this call).
    void FinishRopeCompleted();
    /// Wake every retained rope and give it the active look.
    void ActivateAllRopes();

    /// Subscribe a handler to this builder's new-rope event; returns its id for unsubscribing.
    int SubscribeOnNewRopeDrawn(OnRopeDrawn handler);
    /// Unsubscribe a handler by the id its subscription returned.
    void UnsubscribeOnNewRopeDrawn(int id);

private:
    void CreateRope();
    void GenerateRope();
    void AddCP(const glm::vec3& position, const glm::vec3& inTangent, const glm::vec3& outTangent,
               const std::string& name);
    void SetRopeMaterial(RopeInfo* info, const std::shared_ptr<const Material>& mat);
    void SetAllRopeMaterialsActive(bool ropeisActive);
    void AddAdditionalEndPoint(const Collider* AttachmentCollider);
    void AttachToAttachable(ParticleAttachment* attachment, bool first, const RopeAttachmentInfo& info);
    SceneObject* SpawnFloatingTarget(const glm::vec3& position);
    glm::vec3 ToHandler(const glm::vec3& world) const;
    Routine FinishRopeCompletedCo();
    Routine EndActiveRope(bool dontKillRope);
    void RaiseOnNewRopeDrawn();

    std::map<int, OnRopeDrawn> ropeDrawnHandlers_;
    int nextHandlerId_ = 0;
    bool finishing_ = false;  // a finish of the current rope is under way
};

}  // namespace rc
