#pragma once

namespace rc {

class TweenComponent;

/// The control operations the tween feedbacks perform on an authored tween.
enum class TweenControlMode {
    Play = 0,
    PlayBackwards = 1,
    PlayForward = 2,
    Pause = 3,
    TogglePause = 4,
    Rewind = 5,
    Restart = 6,
    Complete = 7,
    Kill = 8
};

/// Perform one control operation on a tween; a value outside the list does nothing.
void ApplyTweenControl(TweenComponent& target, TweenControlMode mode);

}  // namespace rc

#include "platform/scene/EnumNames.h"
RC_ENUM_NAMES(rc::TweenControlMode, {{"Play", rc::TweenControlMode::Play},
                                     {"PlayBackwards", rc::TweenControlMode::PlayBackwards},
                                     {"PlayForward", rc::TweenControlMode::PlayForward},
                                     {"Pause", rc::TweenControlMode::Pause},
                                     {"TogglePause", rc::TweenControlMode::TogglePause},
                                     {"Rewind", rc::TweenControlMode::Rewind},
                                     {"Restart", rc::TweenControlMode::Restart},
                                     {"Complete", rc::TweenControlMode::Complete},
                                     {"Kill", rc::TweenControlMode::Kill}});
