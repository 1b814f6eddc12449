/*
 * Records where a moving object has been and hands the path out as a polyline, newest point first.
 * Advance must run with game time to expire and add points; Polyline and Style then describe the
 * ribbon. Enabling enlists the component with the render system, and both disabling and
 * destruction delist it.
 */
#include "platform/render/TrailRenderer.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(TrailRenderer, "TrailRenderer") {
    t.Field("Time", &TrailRenderer::Time)
        .Field("MinVertexDistance", &TrailRenderer::MinVertexDistance)
        .Field("StartWidth", &TrailRenderer::StartWidth)
        .Field("EndWidth", &TrailRenderer::EndWidth)
        .Field("StartColor", &TrailRenderer::StartColor)
        .Field("EndColor", &TrailRenderer::EndColor)
        .Field("Emitting", &TrailRenderer::Emitting);
}

// Points are appended in time order, so expiry can stop at the first young one; this needs a clock
// that never runs backwards.
void TrailRenderer::Advance(double now) {
    while (!points_.empty() && now - points_.front().time > double(Time)) points_.pop_front();
    head_ = GetTransform().Position();
    hasHead_ = true;
    if (!Emitting) return;
    // Distance is measured from the last recorded point, not the last call, so slow movement adds
    // up.
    if (points_.empty() || glm::distance(points_.back().position, head_) >= MinVertexDistance)
        points_.push_back({head_, now});
}

void TrailRenderer::Polyline(std::vector<glm::vec3>& out) const {
    out.clear();
    if (points_.empty()) return;
    if (hasHead_ && Emitting) out.push_back(head_);
    // A point recorded in this frame equals the head; skipping it avoids a zero-length piece.
    for (auto it = points_.rbegin(); it != points_.rend(); ++it)
        if (out.empty() || out.back() != it->position) out.push_back(it->position);
}

LineStyle TrailRenderer::Style() const {
    LineStyle s;
    s.startWidth = StartWidth;
    s.endWidth = EndWidth;
    s.startColor = StartColor;
    s.endColor = EndColor;
    return s;
}

TrailRenderer::~TrailRenderer() {
    LeaveRendering();
}

void TrailRenderer::OnEnable() {
    RenderSystem::Enlist(*this, drawnBy_);
}

void TrailRenderer::OnDisable() {
    LeaveRendering();
}

void TrailRenderer::LeaveRendering() {
    RenderSystem::Delist(*this, drawnBy_);
}

}  // namespace rc
