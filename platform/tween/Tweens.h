#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/SceneSystem.h"
#include "platform/tween/Tween.h"

namespace rc {

class Random;
class SceneObject;
class Transform;

/// The tween library: animations of object properties advanced after LateUpdate, on game time
/// unless a tween asks for unscaled time. Punches and shakes oscillate around the value they start
/// from and settle back on it; a new punch or shake of the same property completes the running one
/// first, so overlapping punches never drift. Tweens of a destroyed object end silently.
class Tweens : public SceneSystem {
public:
    using Id = uint32_t;

    /// Shakes draw their directions from rng.
    explicit Tweens(Random& rng);
    ~Tweens() override;

    /// Punch a transform's scale: out by `strength`, back past the start by `elasticity` of it,
    /// fading over `vibrato` steps per second, ending on the start scale.
    Id PunchScale(Transform& t, glm::vec3 strength, float duration, int vibrato = 10,
                  float elasticity = 1.0f);
    /// Shake a transform's scale by up to `strength` in a new random direction every step, fading
    /// out and ending on the start scale. `randomness` (0..180 degrees) spreads the directions.
    Id ShakeScale(Transform& t, glm::vec3 strength, float duration, int vibrato = 10,
                  float randomness = 90.0f);
    /// Move a transform's local position to a value.
    Id MoveTo(Transform& t, glm::vec3 localPosition, float duration, Ease ease = Ease::OutQuad);
    /// Scale a transform's local scale to a value.
    Id ScaleTo(Transform& t, glm::vec3 scale, float duration, Ease ease = Ease::OutQuad);
    /// Fade an object's alpha (its CanvasGroup, else UiImage, else TextLabel) to a value.
    Id FadeTo(SceneObject& o, float alpha, float duration, Ease ease = Ease::OutQuad);
    /// Animate any property from its current value to a value.
    Id To(SceneObject& o, TweenProperty p, glm::vec3 to, float duration, Ease ease = Ease::OutQuad);
    /// Animate any property between two values.
    Id FromTo(SceneObject& o, TweenProperty p, glm::vec3 from, glm::vec3 to, float duration,
              Ease ease = Ease::OutQuad);
    /// Move an object's local position from where it is through waypoints (parent space).
    Id Path(SceneObject& o, std::vector<glm::vec3> waypoints, float duration,
            PathType type = PathType::Linear, Ease ease = Ease::Linear);

    /// Start a tween described in full (authored tweens); returns its id.
    Id Start(Tween t);
    /// A tween by id, to adjust its settings (loops, delay, unscaled time, onComplete); nullptr when gone.
    Tween* Find(Id id);
    /// End every tween of a transform's object; `complete` first puts each on its end value.
    int Kill(const Transform& t, bool complete = false);
    /// End every tween of an object.
    int Kill(const SceneObject& o, bool complete = false);
    /// End one tween; false when it is gone.
    bool Kill(Id id, bool complete = false);
    /// Resume a paused tween (a completed one stays complete).
    void Play(Id id);
    /// Pause a tween where it is.
    void Pause(Id id);
    /// Pause a playing tween, resume a paused one.
    void TogglePause(Id id);
    /// Run a tween back toward its start value from where it is; it stops there, paused.
    void PlayBackwards(Id id);
    /// Run a tween forward toward its end value from where it is.
    void PlayForward(Id id);
    /// Put a tween back on its start value, paused.
    void Rewind(Id id);
    /// Put a tween on its end value and complete it.
    void Complete(Id id);
    /// Start a tween over from its start value.
    void Restart(Id id);
    /// True while a tween exists, is not paused and not complete.
    bool IsPlaying(Id id) const;
    /// Number of live tweens of an object.
    int CountOf(const SceneObject& o) const;
    /// Number of live tweens.
    size_t Count() const;

    /// Advance every tween by a game-time and an unscaled step.
    void Advance(float dt, float unscaledDt);
    void LateFrame(Scene& scene, float dt) override;

private:
    const Tween* FindConst(Id id) const;
    void Apply(Tween& t, const glm::vec3& v);
    void StartIfDue(Tween& t);
    void CompleteOscillations(const SceneObject& o, TweenProperty p);

    Random& rng_;
    std::vector<Tween> tweens_;
    Id nextId_ = 1;
};

}  // namespace rc
