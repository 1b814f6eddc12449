/*
 * Adds points to a stroke and turns them along it. A new point looks back at its predecessor in
 * the list, so points must be added in drawing order.
 */
#include "game/drawing/StrokePoint.h"

#include <string>

#include <glm/gtx/quaternion.hpp>

#include "platform/pool/ObjectPool.h"
#include "platform/scene/SceneObject.h"

namespace rc {

// (3, 0, 4) has length 5 and gives (0.6, 0, 0.8); a zero vector stays zero, which avoids dividing
// by 0.
glm::vec3 SafeNormalize(const glm::vec3& v) {
    const float len = glm::length(v);
    return len > 0.0f ? v / len : glm::vec3(0.0f);
}

SceneObject* AddStrokePoint(ObjectPool& pool, const std::shared_ptr<const Template>& pointTemplate,
                            const glm::vec3& position, SceneObject* holder,
                            std::vector<Ref<SceneObject>>& points) {
    SceneObject* point = pool.Spawn(pointTemplate, position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), holder);
    point->GetTransform().SetPosition(position);
    points.push_back(point);
    point->SetName("Position Point " + std::to_string(points.size() - 1));
    if (points.size() > 1) {
        const SceneObject* prev = points[points.size() - 2].Get();
        // A vanished predecessor gives a zero direction, so the point is not turned.
        const glm::vec3 from = prev ? prev->GetTransform().Position() : position;
        const glm::vec3 dir = SafeNormalize(position - from);
        if (dir != glm::vec3(0.0f)) {
            Transform& t = point->GetTransform();
            // Turns the x axis onto the stroke; glm::rotation needs unit vectors.
            t.SetRotation(glm::rotation(glm::vec3(1.0f, 0.0f, 0.0f), dir) * t.Rotation());
        }
    }
    return point;
}

}  // namespace rc
