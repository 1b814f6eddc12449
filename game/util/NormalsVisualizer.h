#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

class MeshRenderer;

/// Shows the normals of its object's mesh as debug lines (with the debug guides on), one from
/// each vertex along its normal, every physics step. The lines are in the mesh's own
/// coordinates: the object's placement is not applied.
class NormalsVisualizer : public Component {
    RC_COMPONENT(NormalsVisualizer)
public:
    Ref<MeshRenderer> CurMeshHolder;

    void Start() override;
    void FixedUpdate() override;

    /// Colour of the normal lines.
    static constexpr glm::vec4 kColor{1.0f, 0.2f, 0.8f, 1.0f};
};

}  // namespace rc
