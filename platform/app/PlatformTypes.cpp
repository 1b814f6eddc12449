/*
 * Passes the engine-layer component classes, grouped by area, to RegisterTypes, so that one call
 * covers physics, rendering, ropes, tweens, feedback, UI and audio.
 */
#include "platform/app/PlatformTypes.h"

#include "platform/audio/AudioSource.h"
#include "platform/feedback/Feedback.h"
#include "platform/feedback/FeedbackSequence.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "platform/rope/ExtrudedRenderer.h"
#include "platform/rope/LineActor.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RodActor.h"
#include "platform/rope/RopeActor.h"
#include "platform/rope/RopeCollider.h"
#include "platform/rope/RopeFixedUpdater.h"
#include "platform/rope/RopeSolver.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/tween/TweenComponent.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiImage.h"

namespace rc {

// A class must be declared before it can stand as a template argument, so a new component needs
// its include above as well as a place in one of these lists. The include alone compiles without
// complaint but leaves the class out of these calls. Field and operation names do not belong here:
// a class describes those beside its own code, as AudioSource does with RC_REGISTER.
void RegisterPlatformTypes() {
    RegisterTypes<BoxCollider, CapsuleCollider, Collider, MeshCollider, Rigidbody, SphereCollider>();
    RegisterTypes<Camera, LineRenderer, MeshRenderer, ParticleSystem, TrailRenderer>();
    RegisterTypes<ExtrudedRenderer, LineActor, ParticleAttachment, RodActor, RopeActor, RopeCollider,
                  RopeFixedUpdater, RopeSolver>();
    RegisterTypes<TweenAnimation, TweenComponent, TweenPath>();
    RegisterTypes<Feedback, FeedbackSequence>();
    RegisterTypes<Animator, Canvas, CanvasGroup, RectTransform, TextLabel, UiImage>();
    RegisterTypes<AudioSource>();
}

}  // namespace rc
