/*
 * Supplies the mesh shape for a collider, baking any scale other than 1 into a cached copy of the
 * vertices that is rebuilt when mesh or scale changes.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(MeshCollider, "MeshCollider") {
    t.Inherit<Collider>().Field("Mesh", &MeshCollider::Mesh);
}

ColliderShape MeshCollider::ScaledShape(glm::vec3 scale) const {
    if (!Mesh || scale == glm::vec3(1.0f)) return ColliderShape::Mesh(Mesh);
    if (scaledFrom_ != Mesh.get() || scaledBy_ != scale || !scaled_) {
        // The mesh data is shared and const, so scaling works on a copy.
        auto copy = std::make_shared<TriangleMeshData>(*Mesh);
        for (glm::vec3& v : copy->vertices) v *= scale;
        scaled_ = std::move(copy);
        scaledFrom_ = Mesh.get();
        scaledBy_ = scale;
    }
    return ColliderShape::Mesh(scaled_);
}

}  // namespace rc
