#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class Template;
class RefGOManager;
class DrawPoints;
class RopeBrain;
class RopeSettings;
class RodInfo;
class RodActor;
class RodBlueprint;
class ExtrudedRenderer;
class ParticleAttachment;
class MeshRenderer;
class RopeFixedUpdater;

/// The rod builder: samples the stroke into position points at a minimum spacing, creates one
/// simulated rod at the first sample and rebuilds its shape from all samples at every further
/// sample. On release it finishes the rod under the handler's attachment policy, retains or
/// discards it, activates the rods and starts the drop (DrawRodFinish.cpp).
class DrawRod : public Component {
    RC_COMPONENT(DrawRod)
public:
    using OnRodDrawn = std::function<void()>;

    bool AllowRodDrawing = true;
    bool CanDrawRod = true;
    bool CurrentRodCreated = false;
    Ref<RodInfo> active_Rod_Info;
    Ref<DrawPoints> dp;
    Ref<RopeBrain> rb;
    Ref<RopeSettings> rs;
    Ref<RodActor> active_Rod;
    Ref<ExtrudedRenderer> active_RodRenderer;
    Ref<ParticleAttachment> active_attachment1;
    Ref<ParticleAttachment> active_attachment2;
    std::shared_ptr<RodBlueprint> active_blueprint;
    Ref<MeshRenderer> active_RopeMeshRenderer;
    std::shared_ptr<const Template> EmptyTemplate;
    std::vector<Ref<RodInfo>> SpawnedRodsInfo;
    glm::vec3 LastCachedPos{0.0f};
    std::vector<Ref<SceneObject>> PositionPoints;
    Ref<RefGOManager> RGOM;
    Ref<RopeFixedUpdater> CurSimFixedUpdater;
    int32_t CollideEverythingFilter = 0;

    static const float RodCPMass;
    static const float RodCPRotMass;
    static const float RodCPThickness;
    static const int SimUpdaterDrawSubSteps;
    static const int SimUpdaterActiveSubSteps;

    /// Store the hub and find the handler's parts.
    void Init(RefGOManager* rgom);
    /// One point step of the stroke: adds a position point when the finger has moved far enough.
    void CalculateMinimumDisplacement();
    /// Finish the current stroke (its first step runs within this call).
    void FinishRopeCompleted();
    /// Activate every retained rod.
    void ActivateAllRods();

    /// Subscribe a handler to this drawer's new-rod event; returns its id for unsubscribing.
    int SubscribeOnNewRodDrawn(OnRodDrawn handler);
    /// Unsubscribe a handler by the id its subscription returned.
    void UnsubscribeOnNewRodDrawn(int id);

private:
    void CreateRod();
    void GenerateRod();
    void AddCPToBlueprint(RodBlueprint& blueprint, const glm::vec3& newPos, const glm::vec3& forward,
                          const std::string& name);
    void SetSubSteps(int substeps);
    SceneObject* SpawnFloatingTarget(const glm::vec3& position);
    Routine FinishRopeCompletedCo();
    Routine EndActiveRod(bool dontKillRope);
    void RaiseOnNewRodDrawn();

    std::map<int, OnRodDrawn> rodDrawnHandlers_;
    int nextHandlerId_ = 0;
};

}  // namespace rc
