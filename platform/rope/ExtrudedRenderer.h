#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "platform/rope/ExtrudedMesh.h"
#include "platform/rope/RopeSection.h"
#include "platform/scene/Reflect.h"

namespace rc {

/// Draws the actor on its object as a tube: regenerates the extruded mesh along the actor's
/// particles every frame (after the physics steps) and hands it to the mesh renderer on the
/// same object, which it adds when missing. The mesh is given in the object's local space.
class ExtrudedRenderer : public Component {
    RC_COMPONENT(ExtrudedRenderer)
public:
    std::shared_ptr<const RopeSection> Section;  ///< cross-section (none: a circle of 8)
    float ThicknessScale = 1.0f;                 ///< factor on the particle radii
    glm::vec2 TextureScale{1.0f, 1.0f};          ///< x across, y along

    void Awake() override;
    void LateUpdate() override;

    /// Set the cross-section.
    void SetSection(std::shared_ptr<const RopeSection> section) { Section = std::move(section); }
    /// Set the thickness scale.
    void SetThicknessScale(float scale) { ThicknessScale = scale; }
    /// Set the texture scale (x across, y along).
    void SetTextureScale(const glm::vec2& scale) { TextureScale = scale; }
    /// Rebuild the mesh now from the actor's current particles.
    void Rebuild();
    /// The mesh of the last rebuild (world space).
    const ExtrudedMesh& Mesh() const { return mesh_; }

private:
    ExtrudedMesh mesh_;
};

}  // namespace rc
