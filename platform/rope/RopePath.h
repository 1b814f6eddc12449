#pragma once
#include <cstddef>
#include <vector>

#include "platform/rope/ControlPoint.h"

namespace rc {

/// The ordered control points of a blueprint. Edits are staged and become visible to generation
/// after Flush, so a caller can rebuild the whole path before committing it.
class RopePath {
public:
    /// Remove every control point (staged).
    void Clear();
    /// Append a control point (staged).
    void Add(const ControlPoint& point);
    /// Append a control point from its fields (staged).
    void Add(const glm::vec3& position, const glm::vec3& inTangent, const glm::vec3& outTangent,
             const glm::vec3& normal, float mass, float rotationalMass, float thickness, uint32_t filter,
             const glm::vec4& colour, const std::string& name);
    /// Insert a control point before index (clamped to [0, count]) (staged).
    void Insert(int index, const ControlPoint& point);
    /// Commit the staged edits.
    void Flush();
    /// True when edits are staged and not yet flushed.
    bool HasPendingEdits() const { return dirty_; }

    /// Committed control points.
    const std::vector<ControlPoint>& Points() const { return committed_; }
    /// Number of committed control points.
    int Count() const { return static_cast<int>(committed_.size()); }
    /// Staged control points (what Flush will commit).
    const std::vector<ControlPoint>& PendingPoints() const { return staged_; }

private:
    std::vector<ControlPoint> staged_;
    std::vector<ControlPoint> committed_;
    bool dirty_ = false;
};

}  // namespace rc
