#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include "platform/core/Result.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/Image.h"
#include "platform/render/Material.h"
#include "platform/render/MeshData.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/SpriteAtlas.h"

namespace rc {

class Log;

/// The renderer interface: GPU resources (meshes, textures), then per frame BeginFrame, any number of draws,
/// EndFrame. Draws are recorded and executed in EndFrame (opaque first, sorted by state; then transparent
/// back to front; lines; world text; then the 2D UI in submission order). Materials are read at the call.
class Renderer {
public:
    Renderer();
    virtual ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Backend name ("gl", "null").
    virtual const char* BackendName() const = 0;
    /// False when draw submissions lead nowhere (a headless null renderer): callers may then skip
    /// preparing draws (mesh rebuilds, draw lists), keeping only the state later frames rely on.
    virtual bool WantsDraws() const { return true; }
    /// A number unique to this renderer in the process (its handles mean nothing to another renderer).
    uint64_t Serial() const { return serial_; }

    /// Upload a mesh; dynamic meshes are meant to be updated every frame.
    virtual MeshHandle CreateMesh(const MeshData& data, MeshUsage usage = MeshUsage::Static) = 0;
    /// Replace a mesh's vertices and indices; false for an unknown handle or invalid data.
    virtual bool UpdateMesh(MeshHandle mesh, const MeshData& data) = 0;
    /// Free a mesh.
    virtual void DestroyMesh(MeshHandle mesh) = 0;
    /// Upload an RGBA image as a texture.
    virtual TextureHandle CreateTexture(const Image& image, bool smooth = true, bool mipmaps = true) = 0;
    /// Free a texture.
    virtual void DestroyTexture(TextureHandle texture) = 0;

    /// Create a mesh under a name (replacing an earlier one of that name).
    MeshHandle RegisterMesh(const std::string& name, const MeshData& data,
                            MeshUsage usage = MeshUsage::Static);
    /// The mesh of a name, or an empty handle.
    MeshHandle FindMesh(std::string_view name) const;
    /// Register the procedural meshes "sphere", "box", "cylinder", "capsule", "cup", "funnel", "quad".
    void RegisterBuiltinMeshes();
    /// Create a texture under a name that materials can use as their texture id.
    TextureHandle RegisterTexture(const std::string& name, const Image& image, bool smooth = true);
    /// The texture of a name, or an empty handle.
    TextureHandle FindTexture(std::string_view name) const;

    /// Start a frame: camera, viewport, background and lights; resets the frame's counters.
    virtual void BeginFrame(const FrameParams& params) = 0;
    /// Draw a mesh once.
    virtual void DrawMesh(MeshHandle mesh, const Material& material, const glm::mat4& model) = 0;
    /// Draw a mesh many times in one call; colours per instance, or the material colour when none are given.
    virtual void DrawInstanced(MeshHandle mesh, const Material& material, std::span<const glm::mat4> models,
                               std::span<const glm::vec4> colors = {}) = 0;
    /// Draw a polyline as a camera-facing ribbon.
    virtual void DrawLine(std::span<const glm::vec3> points, const LineStyle& style) = 0;
    /// Draw a UI sprite by id over a screen rectangle (pixels, origin bottom-left).
    virtual void DrawSprite(const ScreenRect& rect, std::string_view spriteId,
                            const SpriteStyle& style = {}) = 0;
    /// Draw a filled screen rectangle.
    void DrawRect(const ScreenRect& rect, const glm::vec4& color);
    /// Draw screen-space text at an anchor point (pixels, origin bottom-left).
    virtual void DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) = 0;
    /// Draw text in the world on the model's local xy plane (readable from -z); style.size in world units.
    virtual void DrawWorldText(std::string_view text, const glm::mat4& model, const TextStyle& style) = 0;
    /// Execute the frame's draws.
    virtual void EndFrame() = 0;

    /// Read the last finished frame (before presenting) as an image, rows top to bottom; false if
    /// unsupported.
    virtual bool ReadPixels(Image& out);
    /// Read the frame and write it as a PNG; fails saying which of the two went wrong.
    Status SaveScreenshot(const std::string& path);

    /// Counters of the current (or last) frame.
    const FrameStats& Stats() const { return stats_; }
    /// Parameters of the current frame.
    const FrameParams& Frame() const { return frame_; }
    /// Where the renderer reports problems (the engine hands over its log); none: stderr.
    void SetLog(Log* log) { log_ = log; }
    /// The UI font, loaded on first use (nullptr when no font was found).
    const FontAtlas* Fonts() const;
    /// The UI sprites, generated on first use.
    const SpriteAtlas& Sprites() const;
    /// Size of a text at a size in the given font (zero without a font).
    glm::vec2 MeasureText(std::string_view text, float size, FontStyle font = FontStyle::Bold) const;

protected:
    FrameStats stats_;
    FrameParams frame_;

private:
    Log* log_ = nullptr;
    mutable std::shared_ptr<const FontAtlas> fonts_;
    mutable std::shared_ptr<const SpriteAtlas> sprites_;
    mutable bool fontsTried_ = false;
    uint64_t serial_;
    std::unordered_map<std::string, MeshHandle> meshNames_;
    std::unordered_map<std::string, TextureHandle> textureNames_;
};

}  // namespace rc
