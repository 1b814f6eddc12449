#pragma once
#include <deque>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/RenderTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RenderSystem;

/// Leaves a fading ribbon behind its moving object: a point is recorded whenever the object has moved
/// MinVertexDistance since the last one, and each point lives Time seconds of game time. The ribbon runs from
/// the object (StartWidth, StartColor) to the oldest point (EndWidth, EndColor).
class TrailRenderer : public Component {
    RC_COMPONENT(TrailRenderer)
public:
    float Time = 1.0f;  ///< seconds a point lives
    float MinVertexDistance = 0.05f;
    float StartWidth = 0.2f;
    float EndWidth = 0.0f;
    glm::vec4 StartColor{1.0f};
    glm::vec4 EndColor{1.0f, 1.0f, 1.0f, 0.0f};
    bool Emitting = true;  ///< false: no new points; the old ones still fade out

    /// Forget every recorded point.
    void Clear() { points_.clear(); }
    /// Record the object's current world position at a game time and drop expired points.
    void Advance(double now);
    /// The ribbon's points, head (the object) first.
    void Polyline(std::vector<glm::vec3>& out) const;
    /// Ribbon style of the trail.
    LineStyle Style() const;
    /// Number of recorded points.
    size_t PointCount() const { return points_.size(); }

    void OnEnable() override;
    void OnDisable() override;
    ~TrailRenderer() override;

private:
    void LeaveRendering();

    RenderSystem* drawnBy_ = nullptr;  // the render system this is listed in while enabled
    struct Point {
        glm::vec3 position;
        double time;
    };
    std::deque<Point> points_;  // oldest first
    glm::vec3 head_{0.0f};
    bool hasHead_ = false;
};

}  // namespace rc
