/*
 * Stores a surface look as plain values plus a small fixed table of floats keyed by name hash.
 * Setting, reading, blending and comparing all scan the first count_ entries, and each key occurs
 * there at most once. That uniqueness is what lets the comparison look in one direction only.
 */
#include "platform/render/Material.h"

namespace rc {
namespace {
// Indexed by the ShaderKind value, so the order must match the enum, and the loop bound in
// ParseShader must match the length.
constexpr const char* kShaderNames[] = {"lit", "unlit", "liquid", "ui", "particle", "line"};
}

Material::Material(std::string id, ShaderKind shader, glm::vec4 color)
    : id_(std::move(id)), color_(color), shader_(shader) {
    // These kinds start out transparent; a later SetShader leaves the flag alone.
    transparent_ = shader == ShaderKind::Ui || shader == ShaderKind::Particle || shader == ShaderKind::Line;
}

bool Material::SetFloat(std::string_view name, float value) {
    const uint32_t key = Key(name);
    for (int i = 0; i < count_; ++i) {
        if (props_[i].key == key) {
            props_[i].value = value;
            return true;
        }
    }
    // Checked only after the search, so a full table still accepts new values for existing names.
    if (count_ >= kMaxProperties) return false;
    props_[count_++] = {key, value};
    return true;
}

std::optional<float> Material::FindKey(uint32_t key) const {
    for (int i = 0; i < count_; ++i)
        if (props_[i].key == key) return props_[i].value;
    return std::nullopt;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    return FindKey(Key(name)).value_or(fallback);
}

bool Material::HasFloat(std::string_view name) const {
    return FindKey(Key(name)).has_value();
}

// Shader, texture, flags and draw order stay as they are, as do properties that `to` lacks. With
// from 0.2, to 0.6 and t 0.25, a float becomes 0.3.
void Material::Blend(const Material& from, const Material& to, float t) {
    // Read both ends before writing: `from` may be this very material.
    const glm::vec4 color = from.color_ + (to.color_ - from.color_) * t;
    std::array<Property, kMaxProperties> blended{};
    for (int i = 0; i < to.count_; ++i) {
        const float a = from.FindKey(to.props_[i].key).value_or(to.props_[i].value);
        blended[i] = {to.props_[i].key, a + (to.props_[i].value - a) * t};
    }
    color_ = color;
    for (int i = 0; i < to.count_; ++i) {
        bool found = false;
        for (int k = 0; k < count_ && !found; ++k)
            if (props_[k].key == blended[i].key) {
                props_[k].value = blended[i].value;
                found = true;
            }
        // A property new to this material is dropped when the table is already full.
        if (!found && count_ < kMaxProperties) props_[count_++] = blended[i];
    }
}

bool Material::SameLookIgnoringColor(const Material& o) const {
    if (shader_ != o.shader_ || transparent_ != o.transparent_ || doubleSided_ != o.doubleSided_ ||
        drawOrder_ != o.drawOrder_ || count_ != o.count_ || texture_ != o.texture_)
        return false;
    // Equal counts and unique keys make one direction enough. A missing key gives an empty
    // optional, which compares unequal to any float.
    for (int i = 0; i < count_; ++i)
        if (o.FindKey(props_[i].key) != props_[i].value) return false;
    return true;
}

std::optional<ShaderKind> Material::ParseShader(std::string_view name) {
    for (int i = 0; i < 6; ++i)
        if (name == kShaderNames[i]) return ShaderKind(i);
    return std::nullopt;
}

const char* Material::ShaderName(ShaderKind kind) {
    return kShaderNames[int(kind)];
}

}  // namespace rc
