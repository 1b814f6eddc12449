/*
 * Ties an authored component to one tween in the scene's tween system, held by id rather than by
 * pointer. Ensure creates that tween, paused, when there is none, and the operations then act on
 * it through the id. Disabling pauses it and notes whether it was playing, so that enabling can
 * continue it; destruction kills it. In a scene without the tween system the operations have no
 * tween to act on.
 */
#include "platform/tween/TweenComponent.h"

#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(TweenComponent, "TweenComponent") {
    t.Field("Target", &TweenComponent::Target)
        .Field("Duration", &TweenComponent::Duration)
        .Field("Delay", &TweenComponent::Delay)
        .Field("Ease", &TweenComponent::EaseType)
        .Field("Loops", &TweenComponent::Loops)
        .Field("LoopType", &TweenComponent::Loop)
        .Field("Autoplay", &TweenComponent::Autoplay)
        .Field("RestartOnEnable", &TweenComponent::RestartOnEnable)
        .Field("UnscaledTime", &TweenComponent::UnscaledTime)
        .Op("Play", &TweenComponent::Play)
        .Op("Pause", &TweenComponent::Pause)
        .Op("Rewind", &TweenComponent::Rewind)
        .Op("Complete", &TweenComponent::Complete)
        .Op("Restart", &TweenComponent::Restart)
        .Op("Kill", &TweenComponent::Kill)
        .Op("TogglePause", &TweenComponent::TogglePause)
        .Op("PlayBackwards", &TweenComponent::PlayBackwards)
        .Op("PlayForward", &TweenComponent::PlayForward);
}

// An unset reference means the component's own object; a null result stops Ensure from creating a
// tween.
SceneObject* TweenComponent::TargetObject() const {
    if (Target.IsUnset()) return &GameObject();
    return Target.Get();
}

Tween* TweenComponent::Ensure(Tweens& system) {
    // An existing tween keeps the settings it was made with; changed fields count only once it is
    // gone and a new one is made.
    if (Tween* t = id_ ? system.Find(id_) : nullptr) return t;
    SceneObject* target = TargetObject();
    if (!target) return nullptr;
    Tween t = Describe(*target);
    t.target = target;
    t.duration = Duration;
    t.delay = Delay;
    t.ease = EaseType;
    t.loops = Loops;
    t.loopType = Loop;
    t.unscaled = UnscaledTime;
    // Keeps the tween after completion so that Rewind and Restart still find it.
    t.autoKill = false;
    // Creation alone must not set it moving; the calling operation decides that.
    t.paused = true;
    id_ = system.Start(std::move(t));
    return system.Find(id_);
}

void TweenComponent::Play() {
    Tweens* system = GetScene().System<Tweens>();
    if (!system) return;
    if (Ensure(*system)) system->Play(id_);
}

void TweenComponent::Pause() {
    // No Ensure here, since a tween that does not exist needs no pausing.
    if (Tweens* system = GetScene().System<Tweens>()) system->Pause(id_);
}

void TweenComponent::TogglePause() {
    Tweens* system = GetScene().System<Tweens>();
    if (system && Ensure(*system)) system->TogglePause(id_);
}

void TweenComponent::PlayBackwards() {
    Tweens* system = GetScene().System<Tweens>();
    if (system && Ensure(*system)) system->PlayBackwards(id_);
}

void TweenComponent::PlayForward() {
    Tweens* system = GetScene().System<Tweens>();
    if (system && Ensure(*system)) system->PlayForward(id_);
}

void TweenComponent::Rewind() {
    Tweens* system = GetScene().System<Tweens>();
    if (system && Ensure(*system)) system->Rewind(id_);
}

void TweenComponent::Complete() {
    Tweens* system = GetScene().System<Tweens>();
    if (system && Ensure(*system)) system->Complete(id_);
}

void TweenComponent::Restart() {
    Tweens* system = GetScene().System<Tweens>();
    if (system && Ensure(*system)) system->Restart(id_);
}

void TweenComponent::Kill() {
    if (Tweens* system = GetScene().System<Tweens>()) system->Kill(id_);
    // With no id, the next Ensure builds a tween from the current fields.
    id_ = 0;
}

bool TweenComponent::IsPlaying() const {
    const Tweens* system = GetScene().System<Tweens>();
    return system && id_ && system->IsPlaying(id_);
}

void TweenComponent::OnEnable() {
    if (!GetScene().System<Tweens>()) return;  // a bare scene (no engine) has no tweens
    const bool first = !enabledOnce_;
    enabledOnce_ = true;
    // With Autoplay alone, only the first enabling starts the tween; later ones resume it if
    // disabling interrupted it.
    if ((first && (Autoplay || RestartOnEnable)) || (!first && RestartOnEnable)) {
        Restart();
    } else if (resumeOnEnable_) {
        Play();
    }
    resumeOnEnable_ = false;
}

void TweenComponent::OnDisable() {
    // A tween paused by disabling goes on where it was when enabled again.
    resumeOnEnable_ = IsPlaying();
    // IsPlaying has to be read before this, as it is false for a paused tween.
    Pause();
}

void TweenComponent::OnDestroy() {
    Kill();
}

}  // namespace rc
