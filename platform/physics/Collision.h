#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace rc {

class Collider;
class Rigidbody;

/// What OnCollisionEnter receives: the other side of a contact that has just started, seen
/// from the receiving object.
struct Collision {
    Ref<SceneObject> gameObject;         ///< the other object: its rigidbody's object when it has one
    Ref<Collider> collider;              ///< the other collider
    Ref<Rigidbody> rigidbody;            ///< the other rigidbody, empty for a static collider
    glm::vec3 point{0.0f};               ///< contact point in world space
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  ///< from the other object toward this one
    glm::vec3 relativeVelocity{
        0.0f};  ///< the other's velocity minus this one's at the contact, before impact
};

}  // namespace rc
