#pragma once
#include <vector>

namespace rc {

class RopeCollider;

/// The enabled rope colliders of one scene, in the order they were enabled; the scene's rope
/// solvers collide their particles with these. Reached as scene.System<RopeColliderSet>().
class RopeColliderSet {
public:
    /// Add a collider (once; adding it again does nothing).
    void Add(RopeCollider& collider);
    void Remove(RopeCollider& collider);
    const std::vector<RopeCollider*>& All() const { return colliders_; }

private:
    std::vector<RopeCollider*> colliders_;
};

}  // namespace rc
