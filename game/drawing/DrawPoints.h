#pragma once
#include <array>
#include <memory>

#include <glm/glm.hpp>

#include "game/drawing/RopeAttachmentInfo.h"
#include "platform/scene/Reflect.h"

namespace rc {

class Template;
class RopeSettings;
class TrailRenderer;
class Collider;

/// Turns the pointer into world positions on the drawing plane and marks the two ends of the
/// current stroke with pooled markers ("Start Point", "End Point"). At the start and the end of
/// a stroke it probes a small sphere around the marker for an attachable. The markers and the
/// finger effect live at the scene root, outside the handler, so they go back to the pool when
/// the handler is destroyed with its round.
class DrawPoints : public Component {
    RC_COMPONENT(DrawPoints)
public:
    static constexpr int kProbeCapacity = 5;

    Ref<RopeSettings> rs;
    std::shared_ptr<const Template> EmptyTemplate;
    Ref<TrailRenderer> TouchTrail;
    std::shared_ptr<const Template> ASMRTrailFX;
    Ref<SceneObject> ActiveASMRTrail;
    Ref<SceneObject> StartPointTransform;  ///< read-only to others
    Ref<SceneObject> EndPointTransform;    ///< read-only to others
    glm::vec3 CurrentMousePosition{0.0f};
    glm::vec3 LastTouchEndedMousePos{0.0f};
    float AttachmentRadius = 0.3f;
    std::array<Collider*, kProbeCapacity> StartAttachmentColliders{};
    std::array<Collider*, kProbeCapacity> EndAttachmentColliders{};

    /// Ensure the end marker, move it to the pointer and return the pointer on the plane z = 0.
    glm::vec3 CurrentPos();
    /// As CurrentPos, at a given screen point (pixels, origin bottom left) instead of the pointer's.
    glm::vec3 CurrentPosAt(glm::vec2 screen);
    /// Ensure the start marker and move it to the pointer.
    void SpawnStartTransform();
    /// Probe around the start marker (placed at the pointer first); the first attachable wins.
    RopeAttachmentInfo GetValidStartAttachment();
    /// Probe around the end marker; an attachable too close to the start is refused.
    RopeAttachmentInfo GetValidEndAttachment();
    /// Return the start marker to the pool and forget it.
    void RemoveStartTransform();
    /// Return the end marker to the pool and forget it.
    void RemoveEndPointTransform();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SpawnEndTransform();
    int Probe(const glm::vec3& centre, std::array<Collider*, kProbeCapacity>& buffer);
};

}  // namespace rc
