#pragma once
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/physics/TriangleMeshAsset.h"

namespace rc {

/// A static triangle-mesh collider (it takes no part in a dynamic body's collisions).
class MeshCollider : public Collider {
    RC_COMPONENT(MeshCollider)
public:
    std::shared_ptr<const TriangleMeshData> Mesh;

protected:
    ColliderShape ScaledShape(glm::vec3 scale) const override;

private:
    // The scaled copy of Mesh, kept while mesh and scale stay the same.
    mutable std::shared_ptr<const TriangleMeshData> scaled_;
    mutable const TriangleMeshData* scaledFrom_ = nullptr;
    mutable glm::vec3 scaledBy_{1.0f};
};

}  // namespace rc
