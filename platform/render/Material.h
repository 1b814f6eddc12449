#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace rc {

/// The shader programs a material can name.
enum class ShaderKind : uint8_t { Lit, Unlit, Liquid, Ui, Particle, Line };

/// A surface look: shader, base colour, named float properties, optional texture. Shared as an asset by id;
/// a renderer that changes its look works on its own copy, so copying is cheap (no heap beyond the strings).
class Material {
public:
    static constexpr int kMaxProperties = 8;

    Material() = default;
    /// A material with an id, a shader and a base colour.
    Material(std::string id, ShaderKind shader, glm::vec4 color = glm::vec4(1.0f));

    const std::string& Id() const { return id_; }
    void SetId(std::string id) { id_ = std::move(id); }
    ShaderKind Shader() const { return shader_; }
    void SetShader(ShaderKind shader) { shader_ = shader; }
    const glm::vec4& Color() const { return color_; }
    void SetColor(const glm::vec4& color) { color_ = color; }
    /// Texture or sprite id ("" for none).
    const std::string& Texture() const { return texture_; }
    void SetTexture(std::string id) { texture_ = std::move(id); }
    /// Drawn after opaque geometry, blended, sorted back to front.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    /// Among transparent draws, a higher order draws later (over lower ones whatever their distance);
    /// equal orders go far to near. 0 unless set.
    int DrawOrder() const { return drawOrder_; }
    void SetDrawOrder(int order) { drawOrder_ = int16_t(order); }
    /// Both faces drawn (no back-face culling).
    bool DoubleSided() const { return doubleSided_; }
    void SetDoubleSided(bool doubleSided) { doubleSided_ = doubleSided; }

    /// Set a float property; false when the table is full and the name is new.
    bool SetFloat(std::string_view name, float value);
    /// A float property, or fallback when unset.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    /// True when the property is set.
    bool HasFloat(std::string_view name) const;
    /// Number of float properties set.
    int FloatCount() const { return count_; }

    /// Property key of a name (FNV-1a), usable at compile time for the renderer's lookups.
    static constexpr uint32_t Key(std::string_view name) {
        uint32_t h = 2166136261u;
        for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
        return h;
    }
    /// The float stored under a key, if any.
    std::optional<float> FindKey(uint32_t key) const;

    /// Blend toward another look: the colour and every float property `to` has move from `from`'s
    /// values (a property `from` lacks starts at `to`'s) by the factor t (0: from, 1: to).
    void Blend(const Material& from, const Material& to, float t);

    /// True when two materials draw alike apart from their colour (so they can share an instanced draw).
    bool SameLookIgnoringColor(const Material& other) const;

    /// Shader kind from its name ("lit", "unlit", "liquid", "ui", "particle", "line").
    static std::optional<ShaderKind> ParseShader(std::string_view name);
    /// Name of a shader kind.
    static const char* ShaderName(ShaderKind kind);

private:
    struct Property {
        uint32_t key = 0;
        float value = 0.0f;
    };
    std::string id_;
    std::string texture_;
    glm::vec4 color_{1.0f};
    std::array<Property, kMaxProperties> props_{};
    uint8_t count_ = 0;
    int16_t drawOrder_ = 0;
    ShaderKind shader_ = ShaderKind::Lit;
    bool transparent_ = false;
    bool doubleSided_ = false;
};

}  // namespace rc
