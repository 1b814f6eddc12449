#pragma once

namespace rc {

/// Easing curves of the tween library.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InBack,
    OutBack,
    InOutBack,
    OutElastic,
    OutBounce
};

/// Evaluates easing curves: 0 at t = 0 and 1 at t = 1 (back and elastic curves overshoot between).
class Easing {
public:
    /// The eased value of t (clamped to [0, 1]).
    static float Evaluate(Ease ease, float t);
};

}  // namespace rc

#include "platform/scene/EnumNames.h"
RC_ENUM_NAMES(rc::Ease, {{"Linear", rc::Ease::Linear},
                         {"InQuad", rc::Ease::InQuad},
                         {"OutQuad", rc::Ease::OutQuad},
                         {"InOutQuad", rc::Ease::InOutQuad},
                         {"InCubic", rc::Ease::InCubic},
                         {"OutCubic", rc::Ease::OutCubic},
                         {"InOutCubic", rc::Ease::InOutCubic},
                         {"InSine", rc::Ease::InSine},
                         {"OutSine", rc::Ease::OutSine},
                         {"InOutSine", rc::Ease::InOutSine},
                         {"InBack", rc::Ease::InBack},
                         {"OutBack", rc::Ease::OutBack},
                         {"InOutBack", rc::Ease::InOutBack},
                         {"OutElastic", rc::Ease::OutElastic},
                         {"OutBounce", rc::Ease::OutBounce}});
