#pragma once
#include <cstdint>

#include <glm/glm.hpp>

namespace rc {

/// A GPU mesh owned by a renderer; id 0 means none.
struct MeshHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const MeshHandle&) const = default;
};

/// A GPU texture owned by a renderer; id 0 means none.
struct TextureHandle {
    uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TextureHandle&) const = default;
};

/// How often a mesh's vertices change.
enum class MeshUsage { Static, Dynamic };

/// A rectangle of framebuffer pixels, origin bottom-left.
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    float Aspect() const { return height > 0 ? float(width) / float(height) : 1.0f; }
};

/// A 2D rectangle in screen pixels, origin bottom-left: position of its lower-left corner and size.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
};

/// The scene's lighting: one directional light, a sky/ground ambient and a rim light.
struct LightSettings {
    glm::vec3 direction{-0.35f, -0.8f, 0.45f};  ///< direction the light travels, world space
    glm::vec3 color{0.68f, 0.65f, 0.60f};
    glm::vec3 skyAmbient{0.60f, 0.64f, 0.74f};
    glm::vec3 groundAmbient{0.58f, 0.52f, 0.57f};
    glm::vec3 rimColor{1.0f, 1.0f, 1.0f};
    float rimStrength = 0.35f;
    float rimPower = 2.6f;
    float specular = 0.35f;
};

/// Everything a frame needs before its first draw: camera, viewport, background and lights.
struct FrameParams {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    Viewport viewport;
    glm::vec4 backgroundTop{0.55f, 0.80f, 0.98f, 1.0f};
    glm::vec4 backgroundBottom{0.98f, 0.86f, 0.93f, 1.0f};
    bool gradient = true;  ///< false: plain clear with backgroundTop
    LightSettings light;
};

/// A polyline drawn as a camera-facing ribbon (lines and trails).
struct LineStyle {
    float startWidth = 0.1f;  ///< world units at the first point
    float endWidth = 0.1f;    ///< world units at the last point
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
};

/// The two faces of the UI font.
enum class FontStyle : uint8_t { Regular = 0, Bold = 1 };
/// Horizontal text alignment relative to the anchor point.
enum class TextHAlign : uint8_t { Left, Center, Right };
/// Vertical text placement relative to the anchor point.
enum class TextVAlign : uint8_t { Baseline, Middle, Top, Bottom };

/// How a text string looks. Size is the em size: pixels on screen, world units in the world.
struct TextStyle {
    float size = 32.0f;
    FontStyle font = FontStyle::Bold;
    TextHAlign align = TextHAlign::Center;
    TextVAlign valign = TextVAlign::Middle;
    glm::vec4 color{1.0f};
    float outline = 0.0f;  ///< outline thickness as a fraction of the em size (0..0.12)
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    glm::vec2 shadowOffset{0.0f};  ///< drop shadow offset in the text's units; zero for none
    glm::vec4 shadowColor{0.0f, 0.0f, 0.0f, 0.35f};
    float lineSpacing = 1.2f;  ///< line advance as a multiple of the em size
};

/// How a sprite quad looks on screen.
struct SpriteStyle {
    glm::vec4 color{1.0f};
    bool sliced = false;  ///< nine-slice: corners keep their size, edges and centre stretch
    float borderScale =
        1.0f;               ///< scale of the slice borders (corner radius) in screen pixels per sprite pixel
    float rotation = 0.0f;  ///< radians, counter-clockwise around the rect's centre
};

/// Counters of one frame.
struct FrameStats {
    uint32_t drawCalls = 0;    ///< GPU draw calls issued (submissions for the null renderer)
    uint32_t submissions = 0;  ///< Draw* calls received
    uint32_t instances = 0;    ///< mesh instances drawn
    uint32_t triangles = 0;    ///< triangles drawn (meshes, lines, quads)
};

}  // namespace rc
