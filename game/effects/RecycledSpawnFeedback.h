#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "platform/feedback/Feedback.h"

namespace rc {

class Template;

/// Where a spawned effect is placed, before the offset is added.
enum class SpawnPositionMode {
    FeedbackPosition = 0,  ///< the feedback's own object
    Transform = 1,         ///< InstantiatedPosition
    WorldPosition = 2,     ///< TargetWorldPosition
    Script = 3             ///< the position the sequence is played at
};

/// Shared part of the feedbacks that take an instance of a template from the object pool after a
/// delay, place it and give it back after a time.
class RecycledSpawnFeedback : public Feedback {
    RC_COMPONENT(RecycledSpawnFeedback)
public:
    using PositionModes = SpawnPositionMode;

    std::shared_ptr<const Template> ParticlesTemplate;
    /// Seconds an instance stays out, before the extra 0.1 s.
    float DespawnTime = 3.0f;
    /// Seconds of game time between the play and the spawn.
    float SpawnDelay = 0.1f;
    PositionModes PositionMode = PositionModes::Script;
    Ref<SceneObject> InstantiatedPosition;
    glm::vec3 TargetWorldPosition{0.0f};
    glm::vec3 Offset{0.0f};
    bool SetParent = false;

    /// Extra time the pool keeps an instance beyond DespawnTime.
    static constexpr float kDespawnSlack = 0.1f;

    /// Parent (when SetParent asks for it) and place a spawned instance.
    virtual void PositionParticleSystem(SceneObject& system, const glm::vec3& FeedbackPos);
    /// World position of an instance for a play position: the mode's base position plus Offset.
    virtual glm::vec3 GetPosition(const glm::vec3& position) const;

protected:
    /// Spawn one instance of the template (nullptr without a template or a pool).
    SceneObject* SpawnFromPool();
    /// Ask the pool to take an instance back after DespawnTime plus the slack.
    void DespawnLater(SceneObject& instance);
    void CustomPlayFeedback(const glm::vec3& position, float intensity) override;
    /// The routine one play starts: wait, spawn and place one instance.
    virtual Routine InstantiateParticleSystem(glm::vec3 FeedbackPos) = 0;
};

}  // namespace rc

#include "platform/scene/EnumNames.h"
RC_ENUM_NAMES(rc::SpawnPositionMode, {{"FeedbackPosition", rc::SpawnPositionMode::FeedbackPosition},
                                      {"Transform", rc::SpawnPositionMode::Transform},
                                      {"WorldPosition", rc::SpawnPositionMode::WorldPosition},
                                      {"Script", rc::SpawnPositionMode::Script}});
