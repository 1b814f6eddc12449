#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class FeedbackSequence;
class OrvFeedbackRecycledPFXCustomColor;
class Scene;
class Transform;

/// The effects hub: one feedback sequence per ball moment (spawned, exploded, collected). Before
/// playing one it hands the ball's colour id to every recolouring feedback below it, so the
/// particles come out in the ball's colour. It also shakes bodies (the spawner, the cup).
///
/// Callers without a reference reach it through fx(scene): the hub makes itself known to its own
/// scene when created, never through process-wide state, and a later hub replaces an earlier one.
class FXManager : public Component {
    RC_COMPONENT(FXManager)
public:
    /// The recolouring feedbacks on this object and its active descendants, gathered on creation.
    std::vector<Ref<OrvFeedbackRecycledPFXCustomColor>> BallPaintFX;
    Ref<FeedbackSequence> BallSpawnedFB;
    Ref<FeedbackSequence> BallExplosionFB;
    Ref<FeedbackSequence> BallCollectedFB;

    /// Seconds of the shortest shake; callers add to it.
    static constexpr float kShakeBaseDuration = 0.2f;
    static inline const glm::vec3 kShakeStrength{0.05f, 0.15f, 0.05f};
    static constexpr int kShakeVibrato = 10;
    static constexpr float kShakeRandomness = 10.0f;

    /// The scene's effects hub, or nullptr when it has none.
    static FXManager* fx(const Scene& scene);

    void PlayBallSpawnFX(int CmID, const glm::vec3& Pos);
    void PlayBallCollectedFX(int CmID, const glm::vec3& Pos);
    void PlayBallExplosionFX(int CmID, const glm::vec3& Pos);
    /// Shake a body's scale for kShakeBaseDuration plus additionalDuration seconds. A shake still
    /// running on it stops where it stands and the new one starts in full, so shakes never stack;
    /// every shake settles on the scale the body had before the first of them.
    void doShakeScale(Transform& t, float additionalDuration);
    /// Hand a colour id to every recolouring feedback of the hub.
    void SetColor(int CmID);

    void Awake() override;
    void OnDestroy() override;

private:
    void Play(const Ref<FeedbackSequence>& sequence, int CmID, const glm::vec3& Pos);

    struct Shaking {
        Ref<SceneObject> body;
        glm::vec3 rest{1.0f};
        uint32_t tween = 0;
    };
    std::vector<Shaking> shaking_;
};

}  // namespace rc
