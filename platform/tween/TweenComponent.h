#pragma once
#include "platform/scene/Reflect.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"

namespace rc {

/// Base of the authored tweens (TweenAnimation, TweenPath): the tween is made from the
/// component's fields on first play and kept for Rewind and Restart. Operations for data and UI
/// events: Play, Pause, Rewind, Complete, Restart, Kill. Needs the engine's tween system.
class TweenComponent : public Component {
    RC_COMPONENT(TweenComponent)
public:
    Ref<SceneObject> Target;  ///< the animated object; empty: this component's own
    float Duration = 1.0f;
    float Delay = 0.0f;
    Ease EaseType = Ease::OutQuad;
    int Loops = 1;  ///< -1: forever
    LoopType Loop = LoopType::Restart;
    bool Autoplay = true;          ///< play when first enabled
    bool RestartOnEnable = false;  ///< play again from the start every time it is enabled
    bool UnscaledTime = false;

    /// Play (creating the tween on first use); a completed tween stays complete.
    void Play();
    /// Pause where it is.
    void Pause();
    /// Pause when playing, resume when paused.
    void TogglePause();
    /// Run back toward the start from where it is (stops there).
    void PlayBackwards();
    /// Run forward toward the end from where it is.
    void PlayForward();
    /// Back to the start value, paused.
    void Rewind();
    /// Jump to the end value.
    void Complete();
    /// Play again from the start.
    void Restart();
    /// End the tween where it is (the next Play makes a new one).
    void Kill();
    /// True while the tween plays.
    bool IsPlaying() const;
    /// The running tween's id (0 when none).
    Tweens::Id TweenId() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    /// The tween described by the fields (settings common to all authored tweens are added after).
    virtual Tween Describe(SceneObject& target) const = 0;
    SceneObject* TargetObject() const;

private:
    Tween* Ensure(Tweens& system);

    Tweens::Id id_ = 0;
    bool enabledOnce_ = false;
    bool resumeOnEnable_ = false;
};

}  // namespace rc
