#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/RenderTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RenderSystem;

/// Draws a polyline through its points as a camera-facing ribbon, colour and width blended from start to end.
class LineRenderer : public Component {
    RC_COMPONENT(LineRenderer)
public:
    std::vector<glm::vec3> Positions;
    bool UseWorldSpace = true;  ///< false: points are in the object's local space
    bool Loop = false;          ///< join the last point back to the first
    float StartWidth = 0.1f;
    float EndWidth = 0.1f;
    glm::vec4 StartColor{1.0f};
    glm::vec4 EndColor{1.0f};

    /// Number of points.
    int PositionCount() const { return int(Positions.size()); }
    /// Resize the point list (new points at the origin).
    void SetPositionCount(int count);
    /// Set one point; out-of-range indices are ignored.
    void SetPosition(int index, const glm::vec3& p);
    /// One point, or the origin when out of range.
    glm::vec3 GetPosition(int index) const;
    /// Replace all points.
    void SetPositions(const std::vector<glm::vec3>& points) { Positions = points; }

    /// The points to draw, in world space (the loop closed).
    void WorldPoints(std::vector<glm::vec3>& out) const;
    /// Ribbon style of the line.
    LineStyle Style() const;

    void OnEnable() override;
    void OnDisable() override;
    ~LineRenderer() override;

private:
    void LeaveRendering();

    RenderSystem* drawnBy_ = nullptr;  // the render system this is listed in while enabled
};

}  // namespace rc
