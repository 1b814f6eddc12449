#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/rope/ExtrudedMesh.h"
#include "platform/rope/RopeSection.h"
#include "platform/scene/Reflect.h"

namespace rc {

/// Draws the actor on its object as a tube: regenerates the extruded mesh along the actor's
/// particles after the physics steps of a frame in which they (or the tube's settings or the
/// object's placement) changed, and hands it to the mesh renderer on the same object, which it
/// adds when missing. The mesh is given in the object's local space. While the scene's renderer
/// wants no draws (headless) nothing is rebuilt; the next drawn frame rebuilds.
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
    /// What the last rebuild was made from.
    struct Built {
        bool valid = false;
        const RopeSection* section = nullptr;
        float thicknessScale = 0.0f;
        glm::vec2 textureScale{0.0f};
        glm::mat4 toLocal{0.0f};
        const void* solver = nullptr;
        std::vector<glm::vec4> positions;
        std::vector<float> radii, arc;
        std::vector<uint8_t> torn;
    };
    /// True when a rebuild now would give another mesh than the last one.
    bool Changed() const;
    /// Read the current inputs into `out`.
    void ReadInputs(Built& out) const;

    ExtrudedMesh mesh_;
    Built built_;
    mutable Built current_;  // scratch of Changed(), kept to reuse its memory
};

}  // namespace rc
