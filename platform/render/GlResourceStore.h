#pragma once
#include <cstdint>
#include <vector>

#include "platform/render/GlHeaders.h"

#include "platform/render/MeshData.h"
#include "platform/render/RenderTypes.h"

namespace rc {

/// A mesh in GPU buffers: interleaved position, normal, uv (32 bytes a vertex) and 32-bit indices.
struct GlMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    glm::vec3 centre{0.0f};    ///< middle of the bounding box, object space
    glm::vec3 halfSize{0.0f};  ///< half the bounding box's size
    size_t vertexBytes = 0, indexBytes = 0;
    bool dynamic = false;
    bool live = false;
};

/// A GL texture.
struct GlTexture {
    GLuint id = 0;
    int width = 0, height = 0;
    bool live = false;
};

/// The GL objects behind mesh and texture handles. Mesh vertex arrays also enable the per-instance
/// attributes (locations 3-7) whose buffer offsets the renderer points at each draw.
class GlResourceStore {
public:
    static constexpr GLsizei kVertexStride = 32;

    GlResourceStore() = default;
    ~GlResourceStore();
    GlResourceStore(const GlResourceStore&) = delete;
    GlResourceStore& operator=(const GlResourceStore&) = delete;

    /// Upload a mesh; empty handle when the data is invalid.
    MeshHandle CreateMesh(const MeshData& data, MeshUsage usage);
    /// Replace a mesh's contents.
    bool UpdateMesh(MeshHandle mesh, const MeshData& data);
    /// Free a mesh's buffers (its handle slot is reused later).
    void DestroyMesh(MeshHandle mesh);
    /// The live mesh of a handle, or nullptr.
    const GlMesh* Mesh(MeshHandle mesh) const;

    /// Upload pixels (1 or 4 channels, rows top first) as a texture.
    TextureHandle CreateTexture(const uint8_t* pixels, int width, int height, int channels, bool smooth,
                                bool mipmaps);
    /// Free a texture.
    void DestroyTexture(TextureHandle texture);
    /// GL name of a live texture, or 0.
    GLuint TextureId(TextureHandle texture) const;
    /// Free everything (needs the context current).
    void Release();

private:
    void Upload(GlMesh& m, const MeshData& data);
    static bool HasTextureStorage();

    std::vector<GlMesh> meshes_;
    std::vector<uint32_t> freeMeshes_;
    std::vector<GlTexture> textures_;
    std::vector<uint32_t> freeTextures_;
    std::vector<float> scratch_;
};

}  // namespace rc
