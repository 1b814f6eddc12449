/*
 * Keeps the points and style of a polyline and hands them out in the form used for drawing.
 * Enabling the component enlists it with the render system, and disabling or destroying it delists
 * it, with drawnBy_ passed to both calls as the shared link. WorldPoints and Style build their
 * results afresh from the public fields, so edits show at the next call.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(LineRenderer, "LineRenderer") {
    t.Field("Positions", &LineRenderer::Positions)
        .Field("UseWorldSpace", &LineRenderer::UseWorldSpace)
        .Field("Loop", &LineRenderer::Loop)
        .Field("StartWidth", &LineRenderer::StartWidth)
        .Field("EndWidth", &LineRenderer::EndWidth)
        .Field("StartColor", &LineRenderer::StartColor)
        .Field("EndColor", &LineRenderer::EndColor);
}

void LineRenderer::SetPositionCount(int count) {
    Positions.resize(size_t(std::max(count, 0)), glm::vec3(0.0f));
}

void LineRenderer::SetPosition(int index, const glm::vec3& p) {
    if (index >= 0 && index < int(Positions.size())) Positions[size_t(index)] = p;
}

// The index is tested as a signed int before the cast, so a negative one yields the origin instead
// of a huge offset.
glm::vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(Positions.size()) ? Positions[size_t(index)] : glm::vec3(0.0f);
}

void LineRenderer::WorldPoints(std::vector<glm::vec3>& out) const {
    out.clear();
    if (UseWorldSpace) {
        out = Positions;
    } else {
        const glm::mat4& m = GetTransform().LocalToWorld();
        for (const auto& p : Positions) out.push_back(glm::vec3(m * glm::vec4(p, 1.0f)));
    }
    // Two points are left open, since closing them would only retrace the same segment.
    if (Loop && out.size() > 2) out.push_back(out.front());
}

LineStyle LineRenderer::Style() const {
    LineStyle s;
    s.startWidth = StartWidth;
    s.endWidth = EndWidth;
    s.startColor = StartColor;
    s.endColor = EndColor;
    return s;
}

// Covers destruction without a prior OnDisable; after one, Delist runs a second time.
LineRenderer::~LineRenderer() {
    LeaveRendering();
}

void LineRenderer::OnEnable() {
    RenderSystem::Enlist(*this, drawnBy_);
}

void LineRenderer::OnDisable() {
    LeaveRendering();
}

void LineRenderer::LeaveRendering() {
    RenderSystem::Delist(*this, drawnBy_);
}

}  // namespace rc
