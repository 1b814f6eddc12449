#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

/// Fades a UI subtree as a whole (its alpha multiplies every image and label below it) and can let
/// the pointer pass through it.
class CanvasGroup : public Component {
    RC_COMPONENT(CanvasGroup)
public:
    float Alpha = 1.0f;
    bool BlocksRaycasts = true;

    /// Set the group's alpha.
    void SetAlpha(float a) { Alpha = a; }
};

}  // namespace rc
