/*
 * Turns sprites and laid-out text into quads of four vertices and six indices, appended to one
 * shared pair of lists. AddSprite emits one quad or up to nine slices; both text calls go through
 * AddTextQuads, which has the font lay out the string and emits a quad per glyph. Both paths end
 * in AddQuad, which keeps the vertex count a multiple of four, as QuadCount needs. Quads stay in
 * call order, and the lists grow until Clear is called.
 */
#include "platform/render/SpriteBatch.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RibbonBuilder.h"

namespace rc {

void SpriteBatch::Clear() {
    vertices_.clear();
    indices_.clear();
}

// Corners in order: bottom-left, bottom-right, top-right, top-left. uvMin is the top-left of the image.
void SpriteBatch::AddQuad(const glm::vec3 c[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::u8vec4 color,
                          glm::u8vec4 params, glm::u8vec4 outline) {
    // Read before the pushes, so the indices point at this quad's own corners. The second quad in
    // a batch has base 4 and gets 4, 5, 6 and 4, 6, 7: two triangles sharing the bottom-left to
    // top-right diagonal.
    const uint32_t base = uint32_t(vertices_.size());
    vertices_.push_back({c[0], {uvMin.x, uvMax.y}, color, params, outline});
    vertices_.push_back({c[1], {uvMax.x, uvMax.y}, color, params, outline});
    vertices_.push_back({c[2], {uvMax.x, uvMin.y}, color, params, outline});
    vertices_.push_back({c[3], {uvMin.x, uvMin.y}, color, params, outline});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void SpriteBatch::AddSprite(const ScreenRect& rect, const Sprite& sprite, const SpriteStyle& style) {
    const glm::u8vec4 color = RibbonBuilder::Pack(style.color);
    const glm::vec2 centre = rect.Center();
    const float cs = std::cos(style.rotation), sn = std::sin(style.rotation);
    // With y up, a positive rotation turns the point counter-clockwise about the rectangle's
    // centre. Zero rotation returns the input as it is, so upright sprites pick up no rounding
    // error.
    auto place = [&](float x, float y) {
        if (style.rotation == 0.0f) return glm::vec3(x, y, 0.0f);
        const glm::vec2 d = glm::vec2(x, y) - centre;
        return glm::vec3(centre.x + cs * d.x - sn * d.y, centre.y + sn * d.x + cs * d.y, 0.0f);
    };
    const glm::u8vec4 params(0), outline(0);
    // Sample half a texel inside the sprite's edge so filtering never reaches the atlas padding.
    const glm::vec2 texel = sprite.size.x > 0 && sprite.size.y > 0
                                ? (sprite.uvMax - sprite.uvMin) / glm::vec2(sprite.size)
                                : glm::vec2(0.0f);
    // For a 32-pixel sprite spanning 0.25 in u, a texel is 0.25 / 32 = 0.0078 and the inset
    // 0.0039. A sprite without a size has a zero texel and keeps its full uv range.
    const glm::vec2 uvMin = sprite.uvMin + texel * 0.5f, uvMax = sprite.uvMax - texel * 0.5f;

    const bool sliced =
        style.sliced && sprite.border != glm::vec4(0) && sprite.size.x > 0 && sprite.size.y > 0;
    if (!sliced) {
        const glm::vec3 c[4] = {place(rect.x, rect.y), place(rect.x + rect.width, rect.y),
                                place(rect.x + rect.width, rect.y + rect.height),
                                place(rect.x, rect.y + rect.height)};
        AddQuad(c, uvMin, uvMax, color, params, outline);
        return;
    }

    // Nine-slice: borders keep their pixel size (times borderScale), shrunk when the rect is too small.
    glm::vec4 b = sprite.border * style.borderScale;  // left, bottom, right, top in screen pixels
    // Each axis shrinks on its own. Left and right borders of 24 on a width of 30 give 30 / 48 =
    // 0.625, so both become 15 and the middle column has no width; the loop below skips it.
    const float sx = (b.x + b.z) > rect.width ? rect.width / (b.x + b.z) : 1.0f;
    const float sy = (b.y + b.w) > rect.height ? rect.height / (b.y + b.w) : 1.0f;
    b.x *= sx;
    b.z *= sx;
    b.y *= sy;
    b.w *= sy;
    const float xs[4] = {rect.x, rect.x + b.x, rect.x + rect.width - b.z, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + b.y, rect.y + rect.height - b.w, rect.y + rect.height};
    const glm::vec2 duv = texel;
    // The inner cuts are measured from the sprite's true edges, because the border counts whole
    // image pixels; just the outer edges take the half-texel inset. borderScale is absent here
    // since it changes the size on screen, not the pixels sampled.
    const float us[4] = {uvMin.x, sprite.uvMin.x + sprite.border.x * duv.x,
                         sprite.uvMax.x - sprite.border.z * duv.x, uvMax.x};
    // v runs from the image top, so the screen's bottom row uses the largest v.
    const float vs[4] = {uvMax.y, sprite.uvMax.y - sprite.border.y * duv.y,
                         sprite.uvMin.y + sprite.border.w * duv.y, uvMin.y};
    for (int j = 0; j < 3; ++j) {
        if (ys[j + 1] <= ys[j]) continue;
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i]) continue;
            const glm::vec3 c[4] = {place(xs[i], ys[j]), place(xs[i + 1], ys[j]), place(xs[i + 1], ys[j + 1]),
                                    place(xs[i], ys[j + 1])};
            AddQuad(c, {us[i], vs[j + 1]}, {us[i + 1], vs[j]}, color, params, outline);
        }
    }
}

void SpriteBatch::AddTextQuads(const FontAtlas& font, std::string_view text, const TextStyle& style,
                               glm::vec2 anchor, const glm::mat4* model) {
    auto emit = [&](glm::vec2 offset, const glm::vec4& color, float outlineEm,
                    const glm::vec4& outlineColor) {
        glyphs_.clear();
        font.Layout(text, style, anchor + offset, glyphs_);
        // Clamping before the cast keeps the value within a byte, so a wide outline saturates at
        // 120 instead of wrapping. The cast drops the fraction: 37.9 is stored as 37.
        const float shift = std::clamp(outlineEm * FontAtlas::kBakeEm * FontAtlas::kDistScale, 0.0f, 120.0f);
        const glm::u8vec4 params(255, uint8_t(shift), 0, 0);
        const glm::u8vec4 packed = RibbonBuilder::Pack(color), outline = RibbonBuilder::Pack(outlineColor);
        for (const GlyphQuad& g : glyphs_) {
            glm::vec3 c[4] = {
                {g.min.x, g.min.y, 0}, {g.max.x, g.min.y, 0}, {g.max.x, g.max.y, 0}, {g.min.x, g.max.y, 0}};
            // The transformed w is dropped without a divide, so the model matrix must be affine.
            if (model)
                for (auto& p : c) p = glm::vec3(*model * glm::vec4(p, 1.0f));
            AddQuad(c, g.uvMin, g.uvMax, packed, params, outline);
        }
    };
    // The shadow goes in first so that the text follows it in draw order; both lie in the same
    // plane. Its outline has the shadow's own colour and the text's width, which makes the
    // silhouette as wide as the outlined text. A zero offset means no shadow.
    if (style.shadowOffset != glm::vec2(0.0f))
        emit(style.shadowOffset, style.shadowColor, style.outline,
             glm::vec4(glm::vec3(style.shadowColor), style.shadowColor.a));
    emit({0, 0}, style.color, style.outline, style.outlineColor);
}

void SpriteBatch::AddText(const FontAtlas& font, std::string_view text, glm::vec2 anchor,
                          const TextStyle& style) {
    AddTextQuads(font, text, style, anchor, nullptr);
}

void SpriteBatch::AddWorldText(const FontAtlas& font, std::string_view text, const glm::mat4& model,
                               const TextStyle& style) {
    AddTextQuads(font, text, style, {0, 0}, &model);
}

}  // namespace rc
