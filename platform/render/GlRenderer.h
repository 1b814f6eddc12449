#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/GlProgramCache.h"
#include "platform/render/GlResourceStore.h"
#include "platform/render/GlUiLayer.h"
#include "platform/render/Renderer.h"
#include "platform/render/RibbonBuilder.h"
#include "platform/render/SpriteBatch.h"

namespace rc {

/// The OpenGL 3.3 core / GLES 3.0 renderer. Needs a current context (RenderWindow) for its whole life.
class GlRenderer : public Renderer {
public:
    /// A renderer for a desktop (es = false) or GLES context; call Init before use.
    explicit GlRenderer(bool es = false);
    ~GlRenderer() override;

    /// Compile the shaders, create the buffers and upload the UI atlases; false with a message on failure.
    Status Init();
    /// True for a GLES context.
    bool IsEs() const { return es_; }

    const char* BackendName() const override { return "gl"; }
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
    bool ReadPixels(Image& out) override;

private:
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
    };
    struct Command {
        MeshHandle mesh;
        ShaderKind shader;
        GLuint texture;
        glm::vec4 uvRect;
        glm::vec4 liquid;
        glm::vec4 pattern;  // stripes period, chevrons period, chevron strength
        bool transparent, doubleSided, impostor;
        bool skins;         // a thin transparent shell drawn by its camera-facing faces, two skins at a time
        uint32_t features;  // the optional shader parts the draw needs (GlProgramCache::Feature)
        uint32_t firstInstance, count;
        float distance;
        int drawOrder;
        bool singleSample;  // soft-edged and no instance too small on screen: drawn without multisampling
    };

    void Record(MeshHandle mesh, const Material& material, uint32_t firstInstance, uint32_t count);
    bool Hidden(const GlMesh& mesh, const Material& material, const glm::mat4& model) const;
    bool CanCutLiquid(MeshHandle mesh, const glm::vec4& liquid) const;
    float PixelScale() const;
    bool SoftEnough(const Command& c) const;
    bool CanUseImpostors(MeshHandle mesh, const Material& material, uint32_t first, uint32_t count) const;
    GlProgram* ProgramFor(const Command& c, uint32_t features);
    void UseWithFrameUniforms(GlProgram& program);
    void DrawCommand(const Command& c);
    // Draws count indices from first (the whole mesh for a negative count).
    void DrawPass(const Command& c, const GlMesh& m, uint32_t features, bool cull, uint32_t first = 0,
                  GLsizei count = -1);
    static uint32_t CapFirstIndex(const MeshData& cylinder);
    void DrawBatch(const SpriteBatch& batch, const glm::mat4& matrix);
    void DrawUi(const glm::mat4& screen);
    bool ClearRim(const Sprite& sprite);
    void SetCull(bool on);
    void SetMultisample(bool on);

    bool es_;
    bool ready_ = false;
    GlResourceStore store_;
    GlProgramCache programs_;
    GLuint instanceVbo_ = 0, emptyVao_ = 0;
    GLuint lineVao_ = 0, lineVbo_ = 0, lineIbo_ = 0;
    GLuint uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
    TextureHandle spriteTexture_, fontTexture_;
    MeshHandle impostorQuad_, builtinSphere_, builtinCylinder_;
    uint32_t cylinderCapFirst_ = 0;  // the builtin cylinder's top cap: its indices from here to the end
    uint64_t frameNumber_ = 0;
    bool inFrame_ = false;
    bool cullOn_ = true;
    bool multisampleOn_ = true;

    std::vector<Instance> instances_;
    std::vector<Command> commands_;
    std::vector<uint32_t> order_;
    std::vector<LineVertex> lineVertices_;
    std::vector<uint32_t> lineIndices_;
    SpriteBatch uiBatch_, worldTextBatch_;
    GlUiLayer uiLayer_;
    std::vector<uint8_t> uiClearEdges_;                  // a flag per UI quad: nothing shows at its edges
    std::unordered_map<const Sprite*, bool> clearRims_;  // sprites that fade to clear at their rim
    const SpriteAtlas* spriteAtlas_ = nullptr;           // set by Init
    const FontAtlas* fontAtlas_ = nullptr;
    glm::mat4 viewProj_{1.0f};
    glm::vec3 cameraPos_{0.0f};
};

}  // namespace rc
