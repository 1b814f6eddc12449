/*
 * Keeps the liquid's shown level in step with the cup's ball count. Start looks up the renderer,
 * cup and wobble once, each Update eases CurLevel toward the level for the count, and Apply writes
 * it to the material. A sinking ball reads the surface height here and passes its velocity on to
 * the wobble.
 */
#include "game/effects/CupLiquidLevel.h"

#include <algorithm>
#include <cmath>

#include "game/balls/BallCollectorManager.h"
#include "game/effects/ShaderLiquidWobble.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(CupLiquidLevel, "CupLiquidLevel") {
    t.Field("EmptyLevel", &CupLiquidLevel::EmptyLevel)
        .Field("FullLevel", &CupLiquidLevel::FullLevel)
        .Field("RiseRate", &CupLiquidLevel::RiseRate);
}

float CupLiquidLevel::LevelFor(int count, int target, float emptyLevel, float fullLevel) {
    if (count <= 0) return emptyLevel;
    // With levels -0.7 and 0.8, 5 balls of 20 give t = 0.25 and a level of -0.325.
    const float t =
        target > 0 ? std::min(static_cast<float>(count) / static_cast<float>(target), 1.0f) : 1.0f;
    return emptyLevel + (fullLevel - emptyLevel) * t;
}

float CupLiquidLevel::CountLevel() const {
    const BallCollectorManager* cup = Cup.Get();
    return cup ? LevelFor(cup->GetCollectBallCt(), cup->TargetCollectCt, EmptyLevel, FullLevel) : EmptyLevel;
}

void CupLiquidLevel::Start() {
    rend = GetComponent<MeshRenderer>();
    Cup = GetComponentInParent<BallCollectorManager>();
    Wobble = GetComponent<ShaderLiquidWobble>();
    // Start on the count's level outright, so nothing eases in from 0.
    CurLevel = CountLevel();
    Apply();
}

void CupLiquidLevel::Update() {
    const float dt = GetScene().GetTime().deltaTime;
    const float target = CountLevel();
    // The exponential makes the easing independent of frame rate: two half steps leave the same
    // gap as one full step.
    CurLevel += (target - CurLevel) * (1.0f - std::exp(-RiseRate * dt));
    Apply();
}

void CupLiquidLevel::Apply() {
    if (MeshRenderer* r = rend.Get()) r->GetMaterial().SetFloat("_FillLevel", CurLevel);
}

float CupLiquidLevel::SurfaceHeight() const {
    return GetTransform().TransformPoint(glm::vec3(0.0f, CurLevel, 0.0f)).y;
}

void CupLiquidLevel::Receive(const glm::vec3& velocity) {
    if (ShaderLiquidWobble* w = Wobble.Get()) w->Stir(velocity);
}

}  // namespace rc
