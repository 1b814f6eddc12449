#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"
#include "platform/render/BuiltinMeshes.h"
#include "platform/render/MeshFactory.h"
#include "platform/render/RenderMath.h"

namespace rc {
namespace {

// Material keys are hashed at compile time, so Record looks them up by number rather than by
// string.
constexpr uint32_t kWobbleX = Material::Key("_WobbleX");
constexpr uint32_t kWobbleZ = Material::Key("_WobbleZ");
constexpr uint32_t kFillLevel = Material::Key("_FillLevel");
constexpr uint32_t kFoamWidth = Material::Key("_FoamWidth");
constexpr uint32_t kStripes = Material::Key("_Stripes");
constexpr uint32_t kChevrons = Material::Key("_Chevrons");
constexpr uint32_t kChevronStrength = Material::Key("_ChevronStrength");
constexpr uint32_t kSortNearer = Material::Key("_SortNearer");
constexpr uint32_t kSkins = Material::Key("_Skins");

// With a buffer bound, GL reads its pointer arguments as byte offsets into that buffer, hence the
// cast.
void* Offset(size_t bytes) {
    return reinterpret_cast<void*>(bytes);
}

constexpr GLsizei kBackgroundCells = 12 * 24;  // the background vertex shader's grid

}  // namespace

GlRenderer::GlRenderer(bool es) : es_(es), programs_(es) {}

// The GL context must still be current here. Ids that are zero are skipped, and the programs
// delete themselves afterwards as members are destroyed.
GlRenderer::~GlRenderer() {
    store_.Release();
    const GLuint buffers[] = {instanceVbo_, lineVbo_, lineIbo_, uiVbo_, uiIbo_};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    const GLuint arrays[] = {emptyVao_, lineVao_, uiVao_};
    for (GLuint a : arrays)
        if (a) glDeleteVertexArrays(1, &a);
}

Status GlRenderer::Init() {
    // Errors left by earlier callers are not ours.
    while (glGetError() != GL_NO_ERROR) continue;
    // The plain forms of every program now, so a shader error shows at start; the forms with optional parts
    // and the UI layer's are built when a draw first needs them.
    using K = GlProgramCache::Kind;
    const std::pair<K, uint32_t> plain[] = {
        {K::Lit, 0},
        {K::Unlit, 0},
        {K::Liquid, 0},
        {K::Liquid, GlProgramCache::kSurface},
        {K::Liquid, GlProgramCache::kCut},
        {K::Liquid, GlProgramCache::kCut | GlProgramCache::kSurface},
        {K::Sphere, 0},
        {K::Particle, 0},
        {K::Line, 0},
        {K::Ui, GlProgramCache::kSprites},
        {K::Ui, GlProgramCache::kText},
        {K::Background, 0},
    };
    for (const auto& [kind, features] : plain)
        if (Status built = programs_.Prepare(kind, features); !built) return built;
    glUseProgram(0);

    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &emptyVao_);

    glGenVertexArrays(1, &lineVao_);
    glGenBuffers(1, &lineVbo_);
    glGenBuffers(1, &lineIbo_);
    glBindVertexArray(lineVao_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIbo_);
    constexpr GLsizei kLineStride = sizeof(LineVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kLineStride, Offset(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kLineStride, Offset(offsetof(LineVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kLineStride, Offset(offsetof(LineVertex, color)));

    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glGenBuffers(1, &uiIbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
    constexpr GLsizei kUiStride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kUiStride, Offset(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kUiStride, Offset(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kUiStride, Offset(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, kUiStride, Offset(offsetof(UiVertex, params)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, kUiStride, Offset(offsetof(UiVertex, outline)));
    glBindVertexArray(0);

    spriteAtlas_ = &Sprites();
    fontAtlas_ = Fonts();
    const Image& sprites = spriteAtlas_->AtlasImage();
    spriteTexture_ =
        store_.CreateTexture(sprites.Bytes().data(), sprites.Width(), sprites.Height(), 4, true, true);
    if (fontAtlas_)
        fontTexture_ = store_.CreateTexture(fontAtlas_->Pixels().data(), fontAtlas_->AtlasWidth(),
                                            fontAtlas_->AtlasHeight(), 1, true, false);
    RegisterBuiltinMeshes();
    impostorQuad_ = store_.CreateMesh(MeshFactory::Quad(), MeshUsage::Static);
    builtinSphere_ = FindMesh("sphere");
    builtinCylinder_ = FindMesh("cylinder");
    cylinderCapFirst_ = CapFirstIndex(*BuiltinMeshes::Find("cylinder"));
    ready_ = glGetError() == GL_NO_ERROR;
    if (!ready_) return Fail("GL error while creating renderer resources");
    return {};
}

MeshHandle GlRenderer::CreateMesh(const MeshData& data, MeshUsage usage) {
    return store_.CreateMesh(data, usage);
}

bool GlRenderer::UpdateMesh(MeshHandle mesh, const MeshData& data) {
    return store_.UpdateMesh(mesh, data);
}

void GlRenderer::DestroyMesh(MeshHandle mesh) {
    store_.DestroyMesh(mesh);
}

// Pixels are handed over as four channels each, unlike the single-channel font atlas.
TextureHandle GlRenderer::CreateTexture(const Image& image, bool smooth, bool mipmaps) {
    return store_.CreateTexture(image.Bytes().data(), image.Width(), image.Height(), 4, smooth, mipmaps);
}

void GlRenderer::DestroyTexture(TextureHandle texture) {
    store_.DestroyTexture(texture);
}

void GlRenderer::BeginFrame(const FrameParams& params) {
    frame_ = params;
    stats_ = {};
    instances_.clear();
    commands_.clear();
    lineVertices_.clear();
    lineIndices_.clear();
    uiBatch_.Clear();
    uiClearEdges_.clear();
    worldTextBatch_.Clear();
    viewProj_ = params.projection * params.view;
    cameraPos_ = RenderMath::CameraPosition(params.view);
    ++frameNumber_;
    inFrame_ = true;
}

void GlRenderer::Record(MeshHandle mesh, const Material& material, uint32_t firstInstance, uint32_t count) {
    Command c;
    c.mesh = mesh;
    c.shader = material.Shader();
    c.texture = 0;
    c.uvRect = {0, 0, 1, 1};
    if (!material.Texture().empty()) {
        if (TextureHandle t = FindTexture(material.Texture())) {
            c.texture = store_.TextureId(t);
        } else if (const Sprite* s = spriteAtlas_ ? spriteAtlas_->Find(material.Texture()) : nullptr) {
            c.texture = store_.TextureId(spriteTexture_);
            c.uvRect = {s->uvMin, s->uvMax - s->uvMin};
        }
    }
    c.liquid = {material.FindKey(kWobbleX).value_or(0.0f), material.FindKey(kWobbleZ).value_or(0.0f),
                material.FindKey(kFillLevel).value_or(0.0f), material.FindKey(kFoamWidth).value_or(0.06f)};
    c.pattern = {material.FindKey(kStripes).value_or(0.0f), material.FindKey(kChevrons).value_or(0.0f),
                 material.FindKey(kChevronStrength).value_or(0.45f), 0.0f};
    c.transparent = material.Transparent() || c.shader == ShaderKind::Particle;
    c.doubleSided =
        material.DoubleSided() || c.shader == ShaderKind::Liquid || c.shader == ShaderKind::Particle;
    c.firstInstance = firstInstance;
    c.count = count;
    // A thin transparent shell (a glass) marked with two skins is drawn by the faces turned to the camera
    // only, each standing for the skin behind it too: half the fill of drawing both faces, for the same look.
    c.skins = c.transparent && material.FindKey(kSkins).value_or(1.0f) >= 2.0f;
    c.impostor = CanUseImpostors(mesh, material, firstInstance, count);
    c.features = 0;
    if (!c.impostor) {
        if (c.shader == ShaderKind::Liquid && CanCutLiquid(mesh, c.liquid))
            c.features |= GlProgramCache::kCut;
        if (c.texture) c.features |= GlProgramCache::kTexture;
        if (c.shader == ShaderKind::Lit && c.pattern.y > 0.0f) c.features |= GlProgramCache::kChevrons;
        if (c.shader == ShaderKind::Lit && c.skins) c.features |= GlProgramCache::kShell;
        if (c.shader != ShaderKind::Lit && c.shader != ShaderKind::Particle && c.pattern.x > 0.0f)
            c.features |= GlProgramCache::kStripes;
    }
    c.drawOrder = material.DrawOrder();
    c.singleSample = SoftEnough(c);
    // A transparent look inside another (a ball in a glass) can ask to be sorted as if it were nearer.
    c.distance = glm::distance(glm::vec3(instances_[firstInstance].model[3]), cameraPos_) -
                 material.FindKey(kSortNearer).value_or(0.0f);
    commands_.push_back(c);
}

// Pixels across the screen per world unit at clip w = 1.
float GlRenderer::PixelScale() const {
    return 0.5f * std::abs(frame_.projection[1][1]) * float(frame_.viewport.height);
}

// Particles (drawn at least three pixels wide) and impostor balls have soft or per-pixel outlines, so
// multisampling adds nothing to them once each ball spans a few pixels; a tiny ball (a speck of confetti)
// keeps it, as its coverage would otherwise jump from pixel to pixel as it moves.
bool GlRenderer::SoftEnough(const Command& c) const {
    if (c.shader == ShaderKind::Particle && !c.impostor) return true;
    // The glass shell and the cut liquid fade their own outlines into alpha (both are blended).
    if (c.features & (GlProgramCache::kShell | GlProgramCache::kCut)) return true;
    if (!c.impostor) return false;
    constexpr float kLeastPixels = 6.0f;
    const float pixelsPerUnitAtOne = PixelScale();
    for (uint32_t i = c.firstInstance; i < c.firstInstance + c.count; ++i) {
        const glm::mat4& m = instances_[i].model;
        const float w = (viewProj_ * m[3]).w;
        const float size = std::min(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])));
        if (w <= 0.0f || size * pixelsPerUnitAtOne < kLeastPixels * w) return false;
    }
    return true;
}

// Lit, untextured builtin spheres with round (uniform) scale, seen from outside, are drawn as impostors.
bool GlRenderer::CanUseImpostors(MeshHandle mesh, const Material& material, uint32_t first,
                                 uint32_t count) const {
    if (material.Shader() != ShaderKind::Lit || !material.Texture().empty() || mesh != builtinSphere_)
        return false;
    // One unsuitable instance sends the whole batch down the mesh path, since a command is drawn
    // with a single program.
    for (uint32_t i = first; i < first + count; ++i) {
        const glm::mat4& m = instances_[i].model;
        const float a = glm::length(glm::vec3(m[0])), b = glm::length(glm::vec3(m[1])),
                    c = glm::length(glm::vec3(m[2]));
        // The lengths of the first three columns are the axis scales, and they may differ by one
        // part in a thousand: at scale 2, by 0.002. A zero scale is refused.
        if (a <= 0.0f || std::abs(a - b) > a * 1e-3f || std::abs(a - c) > a * 1e-3f) return false;
        // The radius is taken as half the scale, and the camera must be at least one and a half
        // radii from the centre. At scale 2 that is 1.5 units; any closer and the real mesh is
        // drawn.
        if (glm::distance(glm::vec3(m[3]), cameraPos_) < a * 0.5f * 1.5f) return false;
    }
    return true;
}

// Where a cylinder's top cap starts in its index list: its triangles, each with every vertex facing up, come
// last.
uint32_t GlRenderer::CapFirstIndex(const MeshData& cylinder) {
    size_t first = cylinder.indices.size();
    auto up = [&](size_t i) { return cylinder.normals[cylinder.indices[i]].y > 0.5f; };
    while (first >= 3 && up(first - 1) && up(first - 2) && up(first - 3)) first -= 3;
    return uint32_t(first);
}

// A liquid in the builtin cylinder is cut at its surface by the vertex shader when the surface plane runs
// between the floor and the top cap all across, so the cap can be laid on the surface whole.
bool GlRenderer::CanCutLiquid(MeshHandle mesh, const glm::vec4& liquid) const {
    if (mesh != builtinCylinder_) return false;
    const GlMesh* m = store_.Mesh(mesh);
    if (!m) return false;
    const float tilt = std::abs(liquid.x) * (std::abs(m->centre.x) + m->halfSize.x) +
                       std::abs(liquid.y) * (std::abs(m->centre.z) + m->halfSize.z);
    return liquid.z + tilt < m->centre.y + m->halfSize.y && liquid.z - tilt > m->centre.y - m->halfSize.y;
}

// A draw whose bounding box lies outside the view is dropped. Particles are left alone: their quads turn to
// the camera in the vertex shader, so the box their matrix places is not the one drawn.
bool GlRenderer::Hidden(const GlMesh& mesh, const Material& material, const glm::mat4& model) const {
    return material.Shader() != ShaderKind::Particle &&
           RenderMath::BoxOutsideView(viewProj_, model, mesh.centre, mesh.halfSize);
}

void GlRenderer::DrawMesh(MeshHandle mesh, const Material& material, const glm::mat4& model) {
    ++stats_.submissions;
    const GlMesh* m = store_.Mesh(mesh);
    if (!inFrame_ || !m) return;
    if (Hidden(*m, material, model)) return;
    instances_.push_back({model, material.Color()});
    Record(mesh, material, uint32_t(instances_.size() - 1), 1);
}

void GlRenderer::DrawInstanced(MeshHandle mesh, const Material& material, std::span<const glm::mat4> models,
                               std::span<const glm::vec4> colors) {
    ++stats_.submissions;
    const GlMesh* m = store_.Mesh(mesh);
    if (!inFrame_ || models.empty() || !m) return;
    const uint32_t first = uint32_t(instances_.size());
    for (size_t i = 0; i < models.size(); ++i)
        if (!Hidden(*m, material, models[i]))
            instances_.push_back(
                {models[i], i < colors.size() ? material.Color() * colors[i] : material.Color()});
    if (instances_.size() > first) Record(mesh, material, first, uint32_t(instances_.size() - first));
}

// Every line of the frame lands in the same vertex and index lists, so EndFrame draws them all
// with one call.
void GlRenderer::DrawLine(std::span<const glm::vec3> points, const LineStyle& style) {
    ++stats_.submissions;
    if (!inFrame_) return;
    RibbonBuilder::Build(points, style, cameraPos_, lineVertices_, lineIndices_);
}

void GlRenderer::DrawSprite(const ScreenRect& rect, std::string_view spriteId, const SpriteStyle& style) {
    ++stats_.submissions;
    if (!inFrame_) return;
    if (!spriteAtlas_) return;
    const Sprite* s = spriteAtlas_->Find(spriteId);
    if (!s) s = spriteAtlas_->Find("ui/white");
    if (!s) return;
    uiBatch_.AddSprite(rect, *s, style);
    // A nine-slice's inner edges split pixels between slices that may differ.
    const bool sliced = style.sliced && s->border != glm::vec4(0);
    uiClearEdges_.resize(uiBatch_.QuadCount(), !sliced && ClearRim(*s));
}

// Whether the sprite's two outer rings of pixels are all but clear, so a quad edge falling anywhere across a
// pixel shows the same.
bool GlRenderer::ClearRim(const Sprite& sprite) {
    if (auto it = clearRims_.find(&sprite); it != clearRims_.end()) return it->second;
    const Image& atlas = spriteAtlas_->AtlasImage();
    const glm::ivec2 lo(glm::round(sprite.uvMin * glm::vec2(atlas.Width(), atlas.Height())));
    constexpr int kRing = 2, kMostAlpha = 8;
    bool clear = sprite.size.x > 2 * kRing && sprite.size.y > 2 * kRing;
    for (int y = 0; y < sprite.size.y && clear; ++y)
        for (int x = 0; x < sprite.size.x && clear; ++x) {
            const bool rim =
                x < kRing || y < kRing || x >= sprite.size.x - kRing || y >= sprite.size.y - kRing;
            if (rim && atlas.At(lo.x + x, lo.y + y).a > kMostAlpha) clear = false;
        }
    clearRims_[&sprite] = clear;
    return clear;
}

void GlRenderer::DrawText(std::string_view text, glm::vec2 anchor, const TextStyle& style) {
    ++stats_.submissions;
    if (!inFrame_ || !fontAtlas_) return;
    uiBatch_.AddText(*fontAtlas_, text, anchor, style);
    uiClearEdges_.resize(uiBatch_.QuadCount(), 1);  // glyphs fade to clear well inside their quads
}

// World text has its own batch because it is drawn with the camera matrix and depth testing, while
// screen text uses pixel coordinates and no depth test.
void GlRenderer::DrawWorldText(std::string_view text, const glm::mat4& model, const TextStyle& style) {
    ++stats_.submissions;
    if (inFrame_ && fontAtlas_) worldTextBatch_.AddWorldText(*fontAtlas_, text, model, style);
}

GlProgram* GlRenderer::ProgramFor(const Command& c, uint32_t features) {
    using K = GlProgramCache::Kind;
    if (c.impostor) return programs_.Get(K::Sphere, 0);
    switch (c.shader) {
        case ShaderKind::Lit:
            return programs_.Get(K::Lit, features);
        case ShaderKind::Liquid:
            return programs_.Get(K::Liquid, features & (GlProgramCache::kSurface | GlProgramCache::kCut));
        case ShaderKind::Particle:
            return programs_.Get(K::Particle, features & GlProgramCache::kTexture);
        case ShaderKind::Unlit:
        case ShaderKind::Ui:
        case ShaderKind::Line:
            break;
    }
    return programs_.Get(K::Unlit, features & (GlProgramCache::kTexture | GlProgramCache::kStripes));
}

void GlRenderer::UseWithFrameUniforms(GlProgram& p) {
    p.Use();
    if (p.frameStamp == frameNumber_) return;
    p.frameStamp = frameNumber_;
    const LightSettings& l = frame_.light;
    glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj_));
    glUniformMatrix4fv(p.Uniform("uView"), 1, GL_FALSE, glm::value_ptr(frame_.view));
    glUniform3fv(p.Uniform("uCameraPos"), 1, glm::value_ptr(cameraPos_));
    glUniform1f(p.Uniform("uPixelScale"), PixelScale());
    // Normalised once here rather than on every pixel.
    const float len = glm::length(l.direction);
    const glm::vec3 toLight = len > 0.0f ? -l.direction / len : glm::vec3(0.0f, 1.0f, 0.0f);
    glUniform3fv(p.Uniform("uToLight"), 1, glm::value_ptr(toLight));
    glUniform3fv(p.Uniform("uLightColor"), 1, glm::value_ptr(l.color));
    glUniform3fv(p.Uniform("uSky"), 1, glm::value_ptr(l.skyAmbient));
    glUniform3fv(p.Uniform("uGround"), 1, glm::value_ptr(l.groundAmbient));
    glUniform3fv(p.Uniform("uRimColor"), 1, glm::value_ptr(l.rimColor));
    glUniform3f(p.Uniform("uRimParams"), l.rimStrength, l.rimPower, l.specular);
}

// cullOn_ mirrors the GL state to skip redundant calls, so culling must not be changed elsewhere
// without updating it, as EndFrame does.
void GlRenderer::SetCull(bool on) {
    if (on == cullOn_) return;
    cullOn_ = on;
    if (on)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
}

// Draws whose outlines are soft already (particles and ribbons fade out before their quads end, sprites and
// glyphs carry their own edge, impostor balls are cut per pixel) gain little from multisampled coverage, yet
// a software or fill-bound GPU then tests and blends every sample of each pixel. On desktop GL they are
// rasterised at the pixel centre and written to all samples; GLES keeps multisampling on throughout.
void GlRenderer::SetMultisample(bool on) {
#ifdef __EMSCRIPTEN__
    multisampleOn_ = on;  // WebGL has no switch for it: multisampling stays on
#else
    if (es_ || on == multisampleOn_) return;
    multisampleOn_ = on;
    if (on)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
#endif
}

void GlRenderer::DrawCommand(const Command& c) {
    const GlMesh* m = store_.Mesh(c.impostor ? impostorQuad_ : c.mesh);
    if (!m || m->indexCount == 0) return;
    if (c.shader == ShaderKind::Liquid && !c.impostor) {
        // The back faces (the surface seen through the cut) and then the walls over them, each pass with only
        // its own half of the shader. Cut at its vertices: the walls and floor, then the top cap on its own.
        if (c.features & GlProgramCache::kCut) {
            DrawPass(c, *m, GlProgramCache::kCut, true, 0, cylinderCapFirst_);
            DrawPass(c, *m, GlProgramCache::kCut | GlProgramCache::kSurface, true, cylinderCapFirst_,
                     m->indexCount - GLsizei(cylinderCapFirst_));
            return;
        }
        glCullFace(GL_FRONT);
        DrawPass(c, *m, GlProgramCache::kSurface, true);
        glCullFace(GL_BACK);
        DrawPass(c, *m, 0, true);
        return;
    }
    DrawPass(c, *m, c.features, !c.doubleSided && !c.impostor);
}

void GlRenderer::DrawPass(const Command& c, const GlMesh& mesh, uint32_t features, bool cull, uint32_t first,
                          GLsizei count) {
    if (count < 0) count = mesh.indexCount;
    if (count <= 0) return;
    const GlMesh* m = &mesh;
    GlProgram* program = ProgramFor(c, features);
    if (!program) return;
    GlProgram& p = *program;
    UseWithFrameUniforms(p);
    SetCull(cull);
    SetMultisample(!c.singleSample);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.texture);
    glUniform4fv(p.Uniform("uUvRect"), 1, glm::value_ptr(c.uvRect));
    glUniform4fv(p.Uniform("uLiquid"), 1, glm::value_ptr(c.liquid));
    glUniform4fv(p.Uniform("uPattern"), 1, glm::value_ptr(c.pattern));
    glUniform3fv(p.Uniform("uCentre"), 1, glm::value_ptr(m->centre));
    glUniform3fv(p.Uniform("uHalfSize"), 1, glm::value_ptr(m->halfSize));
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t base = size_t(c.firstInstance) * sizeof(Instance);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), Offset(base + 16 * i));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          Offset(base + offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, Offset(first * sizeof(uint32_t)),
                            GLsizei(c.count));
    ++stats_.drawCalls;
    stats_.instances += c.count;
    stats_.triangles += uint32_t(count / 3) * c.count;
}

// Runs of sprite quads and of text quads are drawn apart, each by a program with only its own half; a batch
// that changes between them often is drawn whole by the program with both.
void GlRenderer::DrawBatch(const SpriteBatch& batch, const glm::mat4& matrix) {
    if (batch.QuadCount() == 0) return;
    constexpr size_t kMostRuns = 6;
    struct Run {
        size_t first, end;
        uint32_t features;
    };
    Run runs[kMostRuns];
    size_t runCount = 0;
    const std::vector<UiVertex>& vertices = batch.Vertices();
    for (size_t q = 0; q < batch.QuadCount(); ++q) {
        const uint32_t features =
            vertices[q * 4].params.x != 0 ? GlProgramCache::kText : GlProgramCache::kSprites;
        if (runCount > 0 && runs[runCount - 1].features == features) {
            runs[runCount - 1].end = q + 1;
            continue;
        }
        if (runCount == kMostRuns) {
            runs[0] = {0, batch.QuadCount(), GlProgramCache::kSprites | GlProgramCache::kText};
            runCount = 1;
            break;
        }
        runs[runCount++] = {q, q + 1, features};
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, store_.TextureId(fontTexture_));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, store_.TextureId(spriteTexture_));
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batch.Vertices().size() * sizeof(UiVertex)),
                 batch.Vertices().data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batch.Indices().size() * sizeof(uint32_t)),
                 batch.Indices().data(), GL_STREAM_DRAW);
    for (size_t i = 0; i < runCount; ++i) {
        GlProgram* p = programs_.Get(GlProgramCache::Kind::Ui, runs[i].features);
        if (!p) continue;
        p->Use();
        glUniformMatrix4fv(p->Uniform("uMatrix"), 1, GL_FALSE, glm::value_ptr(matrix));
        const size_t quads = runs[i].end - runs[i].first;
        glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT,
                       Offset(runs[i].first * 6 * sizeof(uint32_t)));
        ++stats_.drawCalls;
        stats_.triangles += uint32_t(quads * 2);
    }
}

// The screen's UI: drawn into its layer when it changed, then laid over the scene from there; drawn straight
// while it changes every frame.
void GlRenderer::DrawUi(const glm::mat4& screen) {
    if (uiBatch_.QuadCount() == 0) return;
    const Viewport& vp = frame_.viewport;
    if (!uiLayer_.Use(uiBatch_, uiClearEdges_, vp)) return DrawBatch(uiBatch_, screen);
    GlProgram* layer = programs_.Get(GlProgramCache::Kind::UiLayer, 0);
    if (!layer) return DrawBatch(uiBatch_, screen);
    if (uiLayer_.NeedsUpdate()) {
        if (!uiLayer_.BeginUpdate()) return DrawBatch(uiBatch_, screen);
        DrawBatch(uiBatch_, screen);
        uiLayer_.EndUpdate(uiBatch_);
        glViewport(vp.x, vp.y, vp.width, vp.height);
    }
    if (uiLayer_.Indices().empty()) return;
    layer->Use();
    glUniformMatrix4fv(layer->Uniform("uMatrix"), 1, GL_FALSE, glm::value_ptr(screen));
    glUniform2i(layer->Uniform("uOrigin"), vp.x, vp.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uiLayer_.Texture());
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(uiLayer_.Vertices().size() * sizeof(UiVertex)),
                 uiLayer_.Vertices().data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(uiLayer_.Indices().size() * sizeof(uint32_t)),
                 uiLayer_.Indices().data(), GL_STREAM_DRAW);
    // The layer holds premultiplied colour.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawElements(GL_TRIANGLES, GLsizei(uiLayer_.Indices().size()), GL_UNSIGNED_INT, nullptr);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++stats_.drawCalls;
    stats_.triangles += uint32_t(uiLayer_.Indices().size() / 3);
}

void GlRenderer::EndFrame() {
    if (!inFrame_ || !ready_) return;
    inFrame_ = false;
    const Viewport& vp = frame_.viewport;
    glViewport(vp.x, vp.y, vp.width, vp.height);
    glDepthMask(GL_TRUE);
    const glm::vec4& clear = frame_.backgroundTop;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    cullOn_ = false;

    if (frame_.gradient) {
        GlProgram& background = *programs_.Get(GlProgramCache::Kind::Background, 0);
        background.Use();
        glUniform4fv(background.Uniform("uTop"), 1, glm::value_ptr(frame_.backgroundTop));
        glUniform4fv(background.Uniform("uBottom"), 1, glm::value_ptr(frame_.backgroundBottom));
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, kBackgroundCells * 6);
        ++stats_.drawCalls;
    }

    // Front faces of meshes point out of the surface by the right-hand rule; whether they wind clockwise on
    // screen depends on whether the camera matrices mirror the world.
    glFrontFace(glm::determinant(viewProj_) < 0.0f ? GL_CCW : GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances_.size() * sizeof(Instance)), instances_.data(),
                 GL_STREAM_DRAW);

    // Opaque: grouped by program, texture and mesh. Transparent: by draw order, then far to near.
    order_.resize(commands_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    auto opaqueEnd = std::stable_partition(order_.begin(), order_.end(),
                                           [&](uint32_t i) { return !commands_[i].transparent; });
    std::stable_sort(order_.begin(), opaqueEnd, [&](uint32_t a, uint32_t b) {
        const Command &x = commands_[a], &y = commands_[b];
        if (x.impostor != y.impostor) return x.impostor < y.impostor;
        if (x.shader != y.shader) return x.shader < y.shader;
        if (x.texture != y.texture) return x.texture < y.texture;
        return x.mesh.id < y.mesh.id;
    });
    std::stable_sort(opaqueEnd, order_.end(), [&](uint32_t a, uint32_t b) {
        const Command &x = commands_[a], &y = commands_[b];
        if (x.drawOrder != y.drawOrder) return x.drawOrder < y.drawOrder;
        return x.distance > y.distance;
    });
    for (auto it = order_.begin(); it != opaqueEnd; ++it) DrawCommand(commands_[*it]);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (auto it = opaqueEnd; it != order_.end(); ++it) DrawCommand(commands_[*it]);

    SetCull(false);
    SetMultisample(false);
    if (!lineIndices_.empty()) {
        UseWithFrameUniforms(*programs_.Get(GlProgramCache::Kind::Line, 0));
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(lineVertices_.size() * sizeof(LineVertex)),
                     lineVertices_.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(lineIndices_.size() * sizeof(uint32_t)),
                     lineIndices_.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, GLsizei(lineIndices_.size()), GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
        stats_.triangles += uint32_t(lineIndices_.size() / 3);
    }

    DrawBatch(worldTextBatch_, viewProj_);
    glDisable(GL_DEPTH_TEST);
    DrawUi(glm::ortho(0.0f, float(vp.width), 0.0f, float(vp.height), -1.0f, 1.0f));

    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    SetMultisample(true);
    glBindVertexArray(0);
}

// Reads the area of the last frame's viewport. Call it after EndFrame and before the buffers are
// swapped, since a swap leaves the back buffer's contents undefined.
bool GlRenderer::ReadPixels(Image& out) {
    if (!ready_) return false;
    const Viewport& vp = frame_.viewport;
    out = Image(vp.width, vp.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(vp.x, vp.y, vp.width, vp.height, GL_RGBA, GL_UNSIGNED_BYTE, out.Bytes().data());
    // GL delivers the bottom row first, so the rows are flipped to run from the top.
    out.FlipRows();
    for (size_t i = 3; i < out.Bytes().size(); i += 4) out.Bytes()[i] = 255;  // the screen is opaque
    return glGetError() == GL_NO_ERROR;
}

}  // namespace rc
