/*
 * Works out how many screen pixels one canvas unit covers, and keeps a canvas in its scene's lists
 * while enabled. ComputeScale feeds the component's settings to the static ScaleFor; Scale prefers
 * the value recorded by the last layout.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Canvas, "Canvas") {
    t.Field("RenderMode", &Canvas::RenderMode)
        .Field("ScaleMode", &Canvas::ScaleMode)
        .Field("ReferenceResolution", &Canvas::ReferenceResolution)
        .Field("ScreenMatch", &Canvas::ScreenMatch)
        .Field("Match", &Canvas::Match)
        .Field("ScaleFactor", &Canvas::ScaleFactor)
        .Field("SortOrder", &Canvas::SortOrder)
        .Field("WorldCamera", &Canvas::WorldCamera);
}

float Canvas::ScaleFor(CanvasScaleMode mode, CanvasScreenMatch match, float matchBlend, glm::vec2 reference,
                       float constantFactor, glm::vec2 screen) {
    if (mode == CanvasScaleMode::ConstantPixelSize) return constantFactor > 0.0f ? constantFactor : 1.0f;
    // The ratios below are divided by the reference and passed to log2, so both sizes must be
    // positive.
    if (reference.x <= 0.0f || reference.y <= 0.0f || screen.x <= 0.0f || screen.y <= 0.0f) return 1.0f;
    const float sx = screen.x / reference.x;
    const float sy = screen.y / reference.y;
    switch (match) {
        case CanvasScreenMatch::Expand:
            // A 1080 by 1920 reference on a 1080 by 2400 screen has ratios 1 and 1.25: Expand
            // gives 1, Shrink 1.25.
            return std::min(sx, sy);
        case CanvasScreenMatch::Shrink:
            return std::max(sx, sy);
        case CanvasScreenMatch::MatchWidthOrHeight: {
            // Blending in log space treats doubling and halving alike.
            const float m = std::clamp(matchBlend, 0.0f, 1.0f);
            // Ratios 2 and 0.5 with m = 0.5 have logs 1 and -1, which average to 0 and give 1; a
            // plain average would give 1.25.
            return std::exp2(std::log2(sx) * (1.0f - m) + std::log2(sy) * m);
        }
    }
    return 1.0f;
}

float Canvas::ComputeScale(glm::vec2 screen) const {
    return ScaleFor(ScaleMode, ScreenMatch, Match, ReferenceResolution, ScaleFactor, screen);
}

void Canvas::SetWorldCamera(Camera* c) {
    WorldCamera = c;
}

float Canvas::Scale() const {
    // Zero means no layout has run yet.
    if (scale_ > 0.0f) return scale_;
    const RenderSystem* r = GetScene().System<RenderSystem>();
    return ComputeScale(r ? r->ScreenSize() : ReferenceResolution);
}

void Canvas::OnEnable() {
    GetScene().Lists().Join(*this);
}

void Canvas::OnDisable() {
    GetScene().Lists().Leave(*this);
}

}  // namespace rc
