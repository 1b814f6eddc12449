#pragma once
#include <cstdint>
#include <vector>

#include "platform/render/GlHeaders.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SpriteBatch.h"

namespace rc {

/// The screen's UI kept in a texture of its own while it stays the same from frame to frame, and laid over
/// the scene from there by a few pixel-aligned rectangles: one plain texel copy per pixel instead of every
/// stacked sprite and glyph, filtered and blended again. The texture holds the layers blended over clear as
/// premultiplied colour, so laying it over (one, one minus alpha) gives what drawing the layers would, to the
/// rounding of 8 bits. The texture has one sample a pixel, where the screen's multisampling covers part of a
/// pixel at a quad edge off the pixel grid: so the layer takes only a UI whose quads have nothing to show at
/// their edges (text, sprites that fade to clear at their rim) or sit on whole pixels.
class GlUiLayer {
public:
    GlUiLayer() = default;
    ~GlUiLayer();
    GlUiLayer(const GlUiLayer&) = delete;
    GlUiLayer& operator=(const GlUiLayer&) = delete;

    /// Whether this frame's UI should go through the layer: only once it is the same as the frame before's,
    /// since a UI that changes every frame (an animation, or the first frame) is cheaper drawn straight than
    /// drawn twice, and only when each quad has clear edges or sits on whole pixels.
    /// clearEdges holds a flag a quad: its edges show nothing, wherever they fall.
    bool Use(const SpriteBatch& batch, const std::vector<uint8_t>& clearEdges, const Viewport& viewport);
    /// True when the texture does not hold this batch yet: draw it between BeginUpdate and EndUpdate.
    bool NeedsUpdate() const { return stale_; }
    /// Bind the layer's framebuffer, cleared, with a viewport of the screen's size; false when the
    /// framebuffer cannot be made.
    bool BeginUpdate();
    /// Bind back the framebuffer that was bound before and remember what the texture now holds.
    void EndUpdate(const SpriteBatch& batch);
    /// The texture, and the rectangles (screen pixels from the bottom-left, none overlapping) outside which
    /// it is clear, as quads with indices.
    GLuint Texture() const { return texture_; }
    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    void Release();

private:
    void Cover(const SpriteBatch& batch);

    GLuint framebuffer_ = 0, texture_ = 0;
    GLint previous_ = 0;
    int width_ = 0, height_ = 0;
    bool stale_ = true;
    std::vector<UiVertex> held_, last_;
    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace rc
