/*
 * Edits change only the staged list and mark it dirty; Flush copies the whole list over the
 * committed one. Readers of Points() therefore see the old path until then.
 */
#include "platform/rope/RopePath.h"

#include <algorithm>

namespace rc {

void RopePath::Clear() {
    staged_.clear();
    dirty_ = true;
}

void RopePath::Add(const ControlPoint& point) {
    staged_.push_back(point);
    dirty_ = true;
}

void RopePath::Add(const glm::vec3& position, const glm::vec3& inTangent, const glm::vec3& outTangent,
                   const glm::vec3& normal, float mass, float rotationalMass, float thickness,
                   uint32_t filter, const glm::vec4& colour, const std::string& name) {
    staged_.emplace_back();
    ControlPoint& p = staged_.back();
    p.position = position;
    p.inTangent = inTangent;
    p.outTangent = outTangent;
    p.normal = normal;
    p.mass = mass;
    p.rotationalMass = rotationalMass;
    p.thickness = thickness;
    p.filter = filter;
    p.colour = colour;
    p.name = name;
    dirty_ = true;
}

// Out-of-range indices are clamped: with 3 points, -2 inserts at the front and 9 appends.
void RopePath::Insert(int index, const ControlPoint& point) {
    const int at = std::clamp(index, 0, static_cast<int>(staged_.size()));
    staged_.insert(staged_.begin() + at, point);
    dirty_ = true;
}

// The staged points stay after the commit, so later edits build on them; call Clear first to start
// a new path.
void RopePath::Flush() {
    if (!dirty_) return;
    // Element-wise assignment keeps the committed strings' buffers when the path is rebuilt.
    committed_.resize(staged_.size());
    std::copy(staged_.begin(), staged_.end(), committed_.begin());
    dirty_ = false;
}

}  // namespace rc
