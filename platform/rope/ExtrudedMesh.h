#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "platform/rope/RopeSection.h"
#include "platform/rope/RopeTypes.h"

namespace rc {

class RopeWorld;

/// CPU mesh of a tube extruded along a chain of particles: one ring of the cross-section per
/// particle, but for those a straight, even run of constant thickness passes through (frames by
/// parallel transport, radius = particle radius x thickness scale), split
/// into separate tubes at torn segments, with flat end caps. Texture coordinates: u runs once
/// around the section times textureScale.x; v runs from 0 at the start to textureScale.y at the
/// end, by rest length (so the texture does not swim when the rope stretches).
class ExtrudedMesh {
public:
    /// Cross-section shape (default: a circle of 8 segments).
    void SetSection(std::shared_ptr<const RopeSection> section) { section_ = std::move(section); }
    const std::shared_ptr<const RopeSection>& GetSection() const { return section_; }
    /// Factor on the particle radii.
    void SetThicknessScale(float scale) { thicknessScale_ = scale; }
    float GetThicknessScale() const { return thicknessScale_; }
    /// Texture scale: x across (around the section), y along the tube.
    void SetTextureScale(const glm::vec2& scale) { textureScale_ = scale; }
    const glm::vec2& GetTextureScale() const { return textureScale_; }
    /// Close tube ends with flat caps.
    void SetCaps(bool caps) { caps_ = caps; }

    /// Rebuild from an actor of a rope world (its particles, radii, tears and rest lengths).
    void Build(const RopeWorld& world, ActorId actor);
    /// Rebuild from explicit points; arc (optional) gives rest arc lengths for v, torn (optional)
    /// marks segments k (points k, k + 1) that are torn.
    void Build(std::span<const glm::vec3> points, std::span<const float> radii,
               std::span<const float> arc = {}, std::span<const uint8_t> torn = {});
    /// Drop all geometry.
    void Clear();

    const std::vector<glm::vec3>& Positions() const { return positions_; }
    const std::vector<glm::vec3>& Normals() const { return normals_; }
    const std::vector<glm::vec2>& Uvs() const { return uvs_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    /// Incremented by every rebuild.
    uint64_t Version() const { return version_; }

private:
    void ChooseRings(int first, int last);
    void BuildPiece(int first, int last, float totalArc);
    void AddCap(int ringStart, const glm::vec3& centre, const glm::vec3& tangent, float v, bool atStart);

    std::shared_ptr<const RopeSection> section_ = std::make_shared<RopeSection>(RopeSection::Circle(8));
    float thicknessScale_ = 1.0f;
    glm::vec2 textureScale_{1.0f, 1.0f};
    bool caps_ = true;
    std::vector<glm::vec3> positions_, normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<uint32_t> indices_;
    std::vector<glm::vec3> points_;
    std::vector<float> radii_, arc_;
    std::vector<uint8_t> torn_;
    std::vector<int> rings_;  // the points of the piece being built that get a ring
    uint64_t version_ = 0;
};

}  // namespace rc
