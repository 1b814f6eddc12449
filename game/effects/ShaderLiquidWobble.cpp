/*
 * Keeps one wobble envelope per axis, which movement and Stir push up and time lets decay. Every
 * frame Update decays the envelopes, multiplies them by a shared sine, writes the result to the
 * material, then measures this frame's movement. A new kick therefore shows from the next frame
 * on.
 */
#include "game/effects/ShaderLiquidWobble.h"

#include <cmath>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/FieldTraits.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(ShaderLiquidWobble, "ShaderLiquidWobble") {
    t.Field("MaxWobble", &ShaderLiquidWobble::MaxWobble)
        .Field("WobbleSpeed", &ShaderLiquidWobble::WobbleSpeed)
        .Field("Recovery", &ShaderLiquidWobble::Recovery);
}

glm::vec3 ShaderLiquidWobble::EulerAngles(const glm::quat& q) {
    glm::vec3 e = QuatToEulerDegrees(q);
    for (int i = 0; i < 3; ++i) {
        e[i] = std::fmod(e[i], 360.0f);
        if (e[i] < 0.0f) e[i] += 360.0f;
        // A tiny negative angle plus 360 can round to exactly 360, which would break the half-open
        // range.
        if (e[i] >= 360.0f) e[i] = 0.0f;
    }
    return e;
}

void ShaderLiquidWobble::Stir(const glm::vec3& v) {
    // Kicks add up over calls; the limit holds for each one. With MaxWobble 0.03, a speed of 0.5
    // adds 0.015 and a speed of 5 adds 0.03.
    wobbleAmountToAddX += glm::clamp(v.x * MaxWobble, -MaxWobble, MaxWobble);
    wobbleAmountToAddZ += glm::clamp(v.z * MaxWobble, -MaxWobble, MaxWobble);
}

void ShaderLiquidWobble::Start() {
    rend = GetComponent<MeshRenderer>();
}

void ShaderLiquidWobble::Update() {
    const float dt = GetScene().GetTime().deltaTime;
    time += dt;
    // The clamp keeps a long frame from overshooting: dt 2 with Recovery 1 gives 1, which empties
    // the envelope instead of flipping its sign.
    const float decay = glm::clamp(dt * Recovery, 0.0f, 1.0f);
    wobbleAmountToAddX = glm::mix(wobbleAmountToAddX, 0.0f, decay);
    wobbleAmountToAddZ = glm::mix(wobbleAmountToAddZ, 0.0f, decay);
    pulse = 6.2831855f * WobbleSpeed;
    wobbleAmountX = wobbleAmountToAddX * std::sin(pulse * time);
    wobbleAmountZ = wobbleAmountToAddZ * std::sin(pulse * time);
    if (rend) {
        Material& m = rend->GetMaterial();
        m.SetFloat("_WobbleX", wobbleAmountX);
        m.SetFloat("_WobbleZ", wobbleAmountZ);
    }
    const glm::vec3 pos = GetTransform().Position();
    const glm::vec3 rot = EulerAngles(GetTransform().Rotation());
    // A paused frame (dt 0) measures no movement instead of dividing by zero.
    velocity = dt > 0.0f ? (lastPos - pos) / dt : glm::vec3(0.0f);
    angularVelocity = rot - lastRot;
    wobbleAmountToAddX +=
        glm::clamp((velocity.x + angularVelocity.z * 0.2f) * MaxWobble, -MaxWobble, MaxWobble);
    wobbleAmountToAddZ +=
        glm::clamp((velocity.z + angularVelocity.x * 0.2f) * MaxWobble, -MaxWobble, MaxWobble);
    lastPos = pos;
    lastRot = rot;
}

}  // namespace rc
