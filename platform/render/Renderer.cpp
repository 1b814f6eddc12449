/*
 * Implements the parts of a renderer that do not depend on the graphics API: name tables for
 * meshes and textures, a serial number, and lazily fetched font and sprite atlases. Registering a
 * name goes through the virtual create and destroy calls, and the Find methods read the tables it
 * fills. Drawing helpers reduce to virtual calls too, so a backend supplies the GPU work and
 * inherits the rest.
 */
#include "platform/render/Renderer.h"

#include <atomic>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/render/BuiltinMeshes.h"

namespace rc {

Renderer::Renderer() {
    static std::atomic<uint64_t> next{1};
    // The counter is atomic, so renderers built on different threads still get different numbers.
    // It starts at 1.
    serial_ = next++;
}

Renderer::~Renderer() = default;

MeshHandle Renderer::RegisterMesh(const std::string& name, const MeshData& data, MeshUsage usage) {
    auto it = meshNames_.find(name);
    // The old mesh is freed before its successor exists, so handles kept from an earlier
    // registration go stale and must be looked up again.
    if (it != meshNames_.end()) DestroyMesh(it->second);
    const MeshHandle h = CreateMesh(data, usage);
    meshNames_[name] = h;
    return h;
}

MeshHandle Renderer::FindMesh(std::string_view name) const {
    auto it = meshNames_.find(std::string(name));
    return it == meshNames_.end() ? MeshHandle{} : it->second;
}

void Renderer::RegisterBuiltinMeshes() {
    for (const auto& [name, data] : BuiltinMeshes::All()) RegisterMesh(std::string(name), data);
}

TextureHandle Renderer::RegisterTexture(const std::string& name, const Image& image, bool smooth) {
    auto it = textureNames_.find(name);
    if (it != textureNames_.end()) DestroyTexture(it->second);
    const TextureHandle h = CreateTexture(image, smooth, true);
    textureNames_[name] = h;
    return h;
}

TextureHandle Renderer::FindTexture(std::string_view name) const {
    auto it = textureNames_.find(std::string(name));
    return it == textureNames_.end() ? TextureHandle{} : it->second;
}

void Renderer::DrawRect(const ScreenRect& rect, const glm::vec4& color) {
    SpriteStyle style;
    style.color = color;
    // The rectangle is a sprite tinted by the style colour, so it keeps its place in the
    // submission order of the 2D UI.
    DrawSprite(rect, "ui/white", style);
}

bool Renderer::ReadPixels(Image&) {
    return false;
}

Status Renderer::SaveScreenshot(const std::string& path) {
    Image img;
    if (!ReadPixels(img)) return Fail("the frame could not be read");
    if (!img.SavePng(path)) return Fail("could not be written");
    return {};
}

const FontAtlas* Renderer::Fonts() const {
    if (!fontsTried_) {
        // Set before the load, so a missing font is searched for and reported once, not on each
        // text call.
        fontsTried_ = true;
        fonts_ = FontAtlas::Shared();
        if (!fonts_) {
            const char* line = "FontAtlas: DejaVu Sans not found; text will not draw";
            if (log_)
                log_->Error(line);
            else
                std::fprintf(stderr, "[error] %s\n", line);
        }
    }
    return fonts_.get();
}

const SpriteAtlas& Renderer::Sprites() const {
    if (!sprites_) sprites_ = SpriteAtlas::SharedUi();
    return *sprites_;
}

glm::vec2 Renderer::MeasureText(std::string_view text, float size, FontStyle font) const {
    const FontAtlas* f = Fonts();
    return f ? f->Measure(text, size, font) : glm::vec2(0.0f);
}

}  // namespace rc
