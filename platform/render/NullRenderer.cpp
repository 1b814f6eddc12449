/*
 * Keeps books on meshes and draw submissions without drawing. Each mesh slot holds a triangle
 * count, or -1 once freed, and the mesh draws turn that count into frame statistics. BeginFrame
 * clears the statistics, so they keep the last frame's totals until the next one starts. The
 * NullDraws setting only answers WantsDraws: draws submitted under Skip are counted too.
 */
#include "platform/render/NullRenderer.h"

#include <algorithm>

namespace rc {

NullRenderer::NullRenderer(NullDraws draws) : draws_(draws) {
    RegisterBuiltinMeshes();
}

NullRenderer::~NullRenderer() = default;

// An id is the slot index plus 1. With meshes 1, 2 and 3 alive and 2 destroyed, the next mesh gets
// id 2 again, so an old handle to 2 then refers to the new mesh.
MeshHandle NullRenderer::CreateMesh(const MeshData& data, MeshUsage) {
    if (!freeMeshes_.empty()) {
        const uint32_t id = freeMeshes_.back();
        freeMeshes_.pop_back();
        meshTriangles_[id - 1] = int64_t(data.TriangleCount());
        return MeshHandle{id};
    }
    meshTriangles_.push_back(int64_t(data.TriangleCount()));
    return MeshHandle{uint32_t(meshTriangles_.size())};
}

bool NullRenderer::UpdateMesh(MeshHandle mesh, const MeshData& data) {
    if (!mesh || mesh.id > meshTriangles_.size() || meshTriangles_[mesh.id - 1] < 0 || !data.IsValid())
        return false;
    meshTriangles_[mesh.id - 1] = int64_t(data.TriangleCount());
    return true;
}

void NullRenderer::DestroyMesh(MeshHandle mesh) {
    // A second destroy stops here; otherwise the id would enter the free list twice and two later
    // meshes would share it.
    if (!mesh || mesh.id > meshTriangles_.size() || meshTriangles_[mesh.id - 1] < 0) return;
    meshTriangles_[mesh.id - 1] = -1;
    freeMeshes_.push_back(mesh.id);
}

TextureHandle NullRenderer::CreateTexture(const Image&, bool, bool) {
    return TextureHandle{nextTexture_++};
}

void NullRenderer::DestroyTexture(TextureHandle) {}

size_t NullRenderer::LiveMeshes() const {
    return size_t(
        std::count_if(meshTriangles_.begin(), meshTriangles_.end(), [](int64_t t) { return t >= 0; }));
}

void NullRenderer::BeginFrame(const FrameParams& params) {
    frame_ = params;
    stats_ = {};
}

void NullRenderer::Count(uint32_t instances, uint32_t triangles) {
    ++stats_.submissions;
    ++stats_.drawCalls;
    stats_.instances += instances;
    stats_.triangles += triangles;
}

void NullRenderer::DrawMesh(MeshHandle mesh, const Material&, const glm::mat4&) {
    const bool live = mesh && mesh.id <= meshTriangles_.size() && meshTriangles_[mesh.id - 1] >= 0;
    if (live) Count(1, uint32_t(meshTriangles_[mesh.id - 1]));
}

void NullRenderer::DrawInstanced(MeshHandle mesh, const Material&, std::span<const glm::mat4> models,
                                 std::span<const glm::vec4>) {
    const bool live = mesh && mesh.id <= meshTriangles_.size() && meshTriangles_[mesh.id - 1] >= 0;
    // A batch is one draw call: 10 models of a 12-triangle mesh count 10 instances and 120
    // triangles.
    if (live && !models.empty())
        Count(uint32_t(models.size()), uint32_t(models.size() * size_t(meshTriangles_[mesh.id - 1])));
}

void NullRenderer::DrawLine(std::span<const glm::vec3> points, const LineStyle&) {
    // Two triangles per segment: 4 points make 3 segments and 6 triangles.
    if (points.size() >= 2) Count(0, uint32_t(points.size() - 1) * 2);
}

void NullRenderer::DrawSprite(const ScreenRect&, std::string_view, const SpriteStyle&) {
    Count(0, 2);
}

void NullRenderer::DrawText(std::string_view text, glm::vec2, const TextStyle&) {
    // Counts two triangles per byte of text, not per visible glyph.
    if (!text.empty()) Count(0, uint32_t(text.size()) * 2);
}

void NullRenderer::DrawWorldText(std::string_view text, const glm::mat4&, const TextStyle&) {
    if (!text.empty()) Count(0, uint32_t(text.size()) * 2);
}

void NullRenderer::EndFrame() {
    ++frames_;
}

}  // namespace rc
