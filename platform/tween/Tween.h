#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Ref.h"
#include "platform/tween/Easing.h"

namespace rc {

class SceneObject;

/// What a tween animates on its target object.
enum class TweenProperty {
    LocalPosition,
    LocalScale,
    LocalEuler,        ///< local rotation as Euler angles in degrees
    AnchoredPosition,  ///< the RectTransform's anchored position (x, y)
    Alpha              ///< x: the CanvasGroup's alpha, else the UiImage's, else the TextLabel's
};
enum class TweenKind { To, Punch, Shake, Path };
/// How a looping tween starts its next loop: from the start again, or back the way it came.
enum class LoopType { Restart, Yoyo };
enum class PathType { Linear, CatmullRom };

/// One running animation of one property of one object, advanced by the Tweens system.
struct Tween {
    uint32_t id = 0;
    Ref<SceneObject> target;
    TweenKind kind = TweenKind::To;
    TweenProperty property = TweenProperty::LocalScale;
    glm::vec3 from{0.0f};  ///< start value (To, Path) or the rest value (Punch, Shake)
    glm::vec3 to{0.0f};
    bool fromSet = false;           ///< false: `from` is read from the target when the tween starts
    std::vector<glm::vec3> points;  ///< Punch/Shake: offsets at the vibration steps; Path: waypoints
    PathType pathType = PathType::Linear;
    float duration = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::OutQuad;
    int loops = 1;  ///< -1: forever
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool autoKill = true;  ///< removed once complete (authored tweens stay for Rewind/Restart)
    std::function<void()> onComplete;

    // Run state.
    float elapsed = 0.0f;  ///< time since it was (re)started, delay included
    bool paused = false;
    bool backwards = false;  ///< runs toward its start value (stops there, paused)
    bool started = false;    ///< past the delay with `from` known
    bool complete = false;
    bool dead = false;

    /// Play time of all loops (infinite when looping forever).
    float TotalDuration() const;
    /// The value at a time after the delay (loops and yoyo applied).
    glm::vec3 ValueAt(float activeTime) const;
    /// The value the tween ends on.
    glm::vec3 EndValue() const;

    /// Read a property of an object (zero when the object lacks the component).
    static glm::vec3 Read(const SceneObject& o, TweenProperty p);
    /// Write a property of an object (nothing when the object lacks the component).
    static void Write(SceneObject& o, TweenProperty p, const glm::vec3& v);
    /// Sample offsets placed at equal steps over [0, 1], smoothed between steps.
    static glm::vec3 SampleSteps(const std::vector<glm::vec3>& points, float u);
    /// Sample a path through points over [0, 1] by length.
    static glm::vec3 SamplePath(const std::vector<glm::vec3>& points, PathType type, float u);
};

}  // namespace rc

#include "platform/scene/EnumNames.h"
RC_ENUM_NAMES(rc::TweenProperty, {{"LocalPosition", rc::TweenProperty::LocalPosition},
                                  {"LocalScale", rc::TweenProperty::LocalScale},
                                  {"LocalEuler", rc::TweenProperty::LocalEuler},
                                  {"AnchoredPosition", rc::TweenProperty::AnchoredPosition},
                                  {"Alpha", rc::TweenProperty::Alpha}});
RC_ENUM_NAMES(rc::LoopType, {{"Restart", rc::LoopType::Restart}, {"Yoyo", rc::LoopType::Yoyo}});
RC_ENUM_NAMES(rc::PathType, {{"Linear", rc::PathType::Linear}, {"CatmullRom", rc::PathType::CatmullRom}});
