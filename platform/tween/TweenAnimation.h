#pragma once
#include <glm/glm.hpp>

#include "platform/tween/TweenComponent.h"

namespace rc {

/// An authored tween of one property between two values (a panel popping in, a glow spinning).
/// For Alpha only the x of the values counts; for AnchoredPosition x and y.
class TweenAnimation : public TweenComponent {
    RC_COMPONENT(TweenAnimation)
public:
    TweenProperty Property = TweenProperty::LocalScale;
    glm::vec3 From{0.0f};
    glm::vec3 To{1.0f};
    bool FromCurrent = false;  ///< start from the value the target has when it first plays

protected:
    Tween Describe(SceneObject& target) const override;
};

}  // namespace rc
