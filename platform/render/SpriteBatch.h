#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/FontAtlas.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SpriteAtlas.h"

namespace rc {

/// One vertex of a UI or text quad: position, atlas uv, colour, params (x: 0 sprite / 1 text, y: outline
/// shift of the distance edge) and the outline colour.
struct UiVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::u8vec4 color;
    glm::u8vec4 params;
    glm::u8vec4 outline;
};

/// Builds quads for sprites (plain, nine-sliced, rotated) and text into one vertex stream, so a whole
/// layer of UI is a single draw. Screen quads use pixels with the origin at the bottom-left.
class SpriteBatch {
public:
    /// Forget all quads.
    void Clear();
    /// Add a sprite stretched (or nine-sliced) over a rectangle.
    void AddSprite(const ScreenRect& rect, const Sprite& sprite, const SpriteStyle& style);
    /// Add a screen-space text at an anchor point.
    void AddText(const FontAtlas& font, std::string_view text, glm::vec2 anchor, const TextStyle& style);
    /// Add a text laid out in a model's local xy plane (x right, y up, read from -z), in world units.
    void AddWorldText(const FontAtlas& font, std::string_view text, const glm::mat4& model,
                      const TextStyle& style);
    /// Number of quads added.
    size_t QuadCount() const { return vertices_.size() / 4; }
    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }

private:
    void AddQuad(const glm::vec3 corners[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::u8vec4 color,
                 glm::u8vec4 params, glm::u8vec4 outline);
    void AddTextQuads(const FontAtlas& font, std::string_view text, const TextStyle& style, glm::vec2 anchor,
                      const glm::mat4* model);

    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<GlyphQuad> glyphs_;
};

}  // namespace rc
