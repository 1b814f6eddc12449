#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rc {

class SceneObject;

/// Placement of a scene object: local position, rotation and scale relative to its parent,
/// with the world pose cached and recomputed on change.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(&owner) {}

    SceneObject& Owner() const { return *owner_; }
    /// Parent transform, or nullptr at a root.
    Transform* Parent() const;

    const glm::vec3& LocalPosition() const { return localPosition_; }
    const glm::quat& LocalRotation() const { return localRotation_; }
    const glm::vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& q);
    void SetLocalScale(const glm::vec3& s);
    /// Set all three local values at once.
    void SetLocal(const glm::vec3& p, const glm::quat& q, const glm::vec3& s);

    /// World position.
    glm::vec3 Position() const;
    /// World rotation.
    glm::quat Rotation() const;
    /// World scale, ignoring any shear (product of local scales).
    glm::vec3 LossyScale() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    /// Set world position and rotation together.
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

    /// Local-to-world matrix.
    const glm::mat4& LocalToWorld() const;
    /// World-to-local matrix (kept until the world pose changes).
    const glm::mat4& WorldToLocal() const;
    /// Map a local point to world space.
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    /// Map a world point to local space.
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    /// Rotate a local direction into world space (no scale).
    glm::vec3 TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
    /// Rotate a world direction into local space (no scale).
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(Rotation()) * d; }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

    /// Bumped on every change of this transform or an ancestor's (for caches such as physics).
    uint32_t Version() const { return version_; }

    /// Mark the cached world pose of this transform and its descendants stale.
    void MarkDirty();

private:
    void Recompute() const;

    SceneObject* owner_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldScale_{1.0f};
    mutable glm::mat4 worldToLocal_{1.0f};
    mutable bool dirty_ = true;
    mutable bool inverseValid_ = false;  // worldToLocal_ matches world_
    uint32_t version_ = 0;
};

}  // namespace rc
