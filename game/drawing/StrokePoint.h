#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Ref.h"

namespace rc {

class ObjectPool;
class SceneObject;
class Template;

/// Normalised, or the zero vector for a zero-length input.
glm::vec3 SafeNormalize(const glm::vec3& v);

/// Add one sample of the stroke to `points`: a point object from the pool at `position` under
/// `holder`, named by its place and turned to face along the stroke from the previous point.
SceneObject* AddStrokePoint(ObjectPool& pool, const std::shared_ptr<const Template>& pointTemplate,
                            const glm::vec3& position, SceneObject* holder,
                            std::vector<Ref<SceneObject>>& points);

}  // namespace rc
