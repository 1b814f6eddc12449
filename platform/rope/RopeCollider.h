#pragma once
#include <cstdint>
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class Collider;
class PhysicsCollider;
class RopeColliderSet;

/// Makes a physics collider visible to every rope solver of the scene (through the scene's
/// RopeColliderSet), with a collision filter
/// word (high 16 bits: categories collided with, low 16 bits: categories belonged to; 2, for
/// instance, collides with nothing). Dynamic spheres (balls) meet rods as tubes and are pushed
/// back; static and kinematic colliders push the particles one way.
class RopeCollider : public Component {
    RC_COMPONENT(RopeCollider)
public:
    Ref<Collider> SourceCollider;   ///< the collider (empty: the first collider on this object)
    uint32_t Filter = 0xFFFF0001u;  ///< collision filter word

    void OnEnable() override;
    void OnDisable() override;
    ~RopeCollider() override;

    /// Set the filter word (taken over at the next physics step).
    void SetFilter(uint32_t filter) { Filter = filter; }
    /// The collider used (null when none).
    Collider* GetSourceCollider() const;
    /// Its physics-world collider (null while it is not in the world).
    PhysicsCollider* Handle() const;

private:
    void Unlist();

    RopeColliderSet* listedIn_ = nullptr;
};

}  // namespace rc
