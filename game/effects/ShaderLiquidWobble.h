#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class MeshRenderer;

/// Sloshes a vessel's liquid: feeds the tilt amounts "_WobbleX" and "_WobbleZ" to the
/// renderer's own material from the object's movement, limited per frame, decaying, as a sine.
class ShaderLiquidWobble : public Component {
    RC_COMPONENT(ShaderLiquidWobble)
public:
    Ref<MeshRenderer> rend;
    glm::vec3 lastPos{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec3 lastRot{0.0f};
    glm::vec3 angularVelocity{0.0f};
    float MaxWobble = 0.03f;
    float WobbleSpeed = 1.0f;
    float Recovery = 1.0f;
    float wobbleAmountX = 0.0f;
    float wobbleAmountZ = 0.0f;
    float wobbleAmountToAddX = 0.0f;
    float wobbleAmountToAddZ = 0.0f;
    float pulse = 0.0f;
    float time = 0.5f;

    /// Euler angles in degrees, each in [0, 360), of a rotation.
    static glm::vec3 EulerAngles(const glm::quat& q);

    /// Something falls into the liquid with a velocity: the envelopes take the kick the vessel
    /// moving the other way at that speed would give, limited to MaxWobble per axis as a frame's is.
    void Stir(const glm::vec3& velocity);

    void Start() override;
    void Update() override;
};

}  // namespace rc
