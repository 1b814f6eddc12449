#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class MeshRenderer;
class BallCollectorManager;
class ShaderLiquidWobble;

/// The cup's liquid rises with the count: from EmptyLevel with no ball to FullLevel once the
/// target is met, easing toward the level of the current count. The level is the liquid shader's
/// "_FillLevel" (height in the liquid mesh's own space) on the renderer's own material. Balls that
/// sink in stir the surface through the wobble on the same object.
class CupLiquidLevel : public Component {
    RC_COMPONENT(CupLiquidLevel)
public:
    float EmptyLevel = -0.7f;
    float FullLevel = 0.8f;
    /// How fast the shown level closes on the count's level: the gap shrinks by e every 1/RiseRate s.
    float RiseRate = 5.0f;
    /// The level shown now.
    float CurLevel = 0.0f;
    Ref<MeshRenderer> rend;
    Ref<BallCollectorManager> Cup;
    Ref<ShaderLiquidWobble> Wobble;

    /// The level for a count against a target, clamped to the full level (an empty target is full
    /// from its first ball on).
    static float LevelFor(int count, int target, float emptyLevel, float fullLevel);
    /// World height of the surface now, at the middle of the liquid.
    float SurfaceHeight() const;
    /// A ball arrives in the liquid moving with a velocity: its sideways speed sloshes the surface.
    void Receive(const glm::vec3& velocity);

    void Start() override;
    void Update() override;

private:
    float CountLevel() const;
    void Apply();
};

}  // namespace rc
