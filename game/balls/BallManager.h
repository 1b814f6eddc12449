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
/// registry asks for and applies it to its rigid body on every physics step, and owns its
/// spawned, collected and exploded effects.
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
    /// Share of the remaining gap to the target force closed per tuning frame.
    static constexpr float ForceSmoothing = 0.05f;
    /// The push was tuned at 60 frames a second during the double-speed drop, one easing step
    /// and one force (applied over one physics step) per frame: 1/30 s of game time.
    static constexpr float TuningFrameTime = 1.0f / 30.0f;

    /// Share of the gap closed over `seconds` of game time (ForceSmoothing per tuning frame).
    static float SmoothingOver(float seconds);
    /// The force applied over one physics step of `seconds` for a smoothed force: the push the
    /// tuning frames gave, spread evenly over game time.
    static glm::vec3 AppliedForce(const glm::vec3& curForce, float seconds);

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
    /// The colour id of the ball: the index of its material in the palette's MaterialsList, -1
    /// when it is not there (or there is no palette).
    int ColorId() const;
    /// Spawned effect at the round's spawner.
    void PlayBallSpawnFX();
    /// Collected effect at the round's cup.
    void PlayBallCollectedFX();
    /// Explosion effect at the ball.
    void PlayBallExplosionFX();

    void Awake() override;
    void FixedUpdate() override;
};

}  // namespace rc
