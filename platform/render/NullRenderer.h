#pragma once
#include <vector>

#include "platform/render/Renderer.h"

namespace rc {

/// What a null renderer asks of the code that draws through it.
enum class NullDraws {
    Skip,   ///< no draws wanted: a headless run prepares none
    Count,  ///< draws wanted, to count them (tests of what a frame submits)
};

/// The renderer of headless runs: keeps handles and counts the draw submissions it is given, draws
/// nothing. By default it says it wants no draws, so the scene's render pass skips preparing them.
class NullRenderer : public Renderer {
public:
    explicit NullRenderer(NullDraws draws = NullDraws::Skip);
    ~NullRenderer() override;

    const char* BackendName() const override { return "null"; }
    bool WantsDraws() const override { return draws_ == NullDraws::Count; }
    MeshHandle CreateMesh(const MeshData& data, MeshUsage usage = MeshUsage::Static) override;
    bool UpdateMesh(MeshHandle mesh, const MeshData& data) override;
    void DestroyMesh(MeshHandle mesh) override;
    TextureHandle CreateTexture(const Image& image, bool smooth = true, bool mipmaps = true) override;
    void DestroyTexture(TextureHandle texture) override;

    void BeginFrame(const FrameParams& params) override;
    void DrawMesh(MeshHandle mesh, const Material& material, const glm::mat4& model) override;
    void DrawInstanced(MeshHandle mesh, const Material& material, std::span<const glm::mat4> models,
                       std::span<const glm::vec4> colors = {}) override;
    void DrawLine(std::span<const glm::vec3> points, const LineStyle& style) override;
    void DrawSprite(const ScreenRect& rect, std::string_view spriteId,
                    const SpriteStyle& style = {}) override;
    void DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) override;
    void DrawWorldText(std::string_view text, const glm::mat4& model, const TextStyle& style) override;
    void EndFrame() override;

    /// Frames finished so far.
    uint64_t FrameCount() const { return frames_; }
    /// Meshes currently alive.
    size_t LiveMeshes() const;

private:
    void Count(uint32_t instances, uint32_t triangles);

    std::vector<int64_t> meshTriangles_;  // per handle slot; -1 when freed
    std::vector<uint32_t> freeMeshes_;    // freed slots, reused first so a long run stays flat
    uint32_t nextTexture_ = 1;
    uint64_t frames_ = 0;
    NullDraws draws_;
};

}  // namespace rc
