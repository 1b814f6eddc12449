#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class Rigidbody;
class Material;
class MeshRenderer;
class TrailRenderer;

/// One ball in play: takes a random size when it enters play, eases the steering force the
/// registry asks for and applies it to its rigid body every frame, and owns its spawned,
/// collected and exploded effects.
class BallManager : public Component {
    RC_COMPONENT(BallManager)
public:
    Ref<RefGOManager> RGOM;
    Ref<Rigidbody> CurRB;
    Ref<MeshRenderer> BallMesh;
    Ref<TrailRenderer> BallTrail;
    std::shared_ptr<const Material> AssignedMaterial;
    glm::vec4 AssignedColor{1.0f};
    glm::vec3 TargetForce{0.0f};
    glm::vec3 CurForce{0.0f};
    static inline const glm::vec2 BallSizeRange{1.0f, 1.4f};
    /// Share of the remaining gap to the target force closed every frame.
    static constexpr float ForceSmoothing = 0.05f;

    /// Prepare the ball for play: hub, random size, rigid body, colour and spawn effect.
    void Init(RefGOManager* rgom);
    /// Set the force the steering asks for; the applied force eases toward it.
    void SetRBForce(const glm::vec3& force) { TargetForce = force; }
    /// The rigid body's linear velocity (zero without one).
    glm::vec3 GetBallVelocity() const;
    /// Show or hide the trail.
    void SetTrail(bool isActive);
    /// Give the ball a palette entry (-1: a random one); without a palette the look stays.
    void SetBallColors(int RandomColor);
    /// Spawned effect at the round's spawner.
    void PlayBallSpawnFX();
    /// Collected effect at the round's cup.
    void PlayBallCollectedFX();
    /// Explosion effect at the ball.
    void PlayBallExplosionFX();

    void Awake() override;
    void Update() override;
};

}  // namespace rc
