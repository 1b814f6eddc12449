/*
 * Creates, refills, looks up and deletes the GL objects behind mesh and texture handles. A
 * handle's id is its slot index plus one, and lookups check the range and the live flag before
 * subtracting that one. Destroyed slots go onto a free list that the next create draws from before
 * the slot vector grows. Both creating and updating a mesh pass through Upload, which packs
 * vertices into a shared scratch buffer and fills the GL buffers. The calls that create, fill or
 * delete GL objects need a current context.
 */
#include "platform/render/GlResourceStore.h"

#include <algorithm>
#include <cstring>

#include "platform/render/MipChain.h"

namespace rc {

// After an earlier Release the slot lists are empty and this makes no GL calls; otherwise the
// context must still be current here.
GlResourceStore::~GlResourceStore() {
    Release();
}

void GlResourceStore::Release() {
    for (GlMesh& m : meshes_) {
        if (!m.live) continue;
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        m = {};
    }
    for (GlTexture& t : textures_) {
        if (t.live) glDeleteTextures(1, &t.id);
        t = {};
    }
    // Slots and free lists go together, so numbering starts again at slot 0 and handles from
    // before must not be used.
    meshes_.clear();
    textures_.clear();
    freeMeshes_.clear();
    freeTextures_.clear();
}

void GlResourceStore::Upload(GlMesh& m, const MeshData& data) {
    const size_t n = data.VertexCount();
    std::vector<float>& interleaved = scratch_;  // kept between uploads: dynamic meshes change every frame
    // Eight floats a vertex (3 + 3 + 2) make the 32 bytes of kVertexStride.
    interleaved.resize(n * 8);
    for (size_t i = 0; i < n; ++i) {
        float* v = &interleaved[i * 8];
        std::memcpy(v, &data.positions[i], 12);
        std::memcpy(v + 3, &data.normals[i], 12);
        std::memcpy(v + 6, &data.uvs[i], 8);
    }
    const GLenum usage = m.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    const size_t vbytes = interleaved.size() * sizeof(float), ibytes = data.indices.size() * sizeof(uint32_t);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // For a dynamic mesh vertexBytes is the buffer's capacity, which only grows: after 100
    // vertices (3200 bytes), an update with 80 (2560 bytes) overwrites the front and keeps the
    // 3200. A new mesh starts at 0, so its first data allocates.
    if (vbytes > m.vertexBytes || !m.dynamic) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbytes), interleaved.data(), usage);
        m.vertexBytes = vbytes;
    } else if (vbytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), interleaved.data());
    }
    // The vertex array records this binding, so m.vao must be bound here; CreateMesh relies on it
    // to attach the index buffer.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    if (ibytes > m.indexBytes || !m.dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ibytes), data.indices.data(), usage);
        m.indexBytes = ibytes;
    } else if (ibytes > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), data.indices.data());
    }
    // Set on every upload because a dynamic index buffer may be larger than the data now in it.
    m.indexCount = GLsizei(data.indices.size());
    glm::vec3 lo, hi;
    data.Bounds(lo, hi);
    m.centre = (lo + hi) * 0.5f;
    m.halfSize = (hi - lo) * 0.5f;
    glBindVertexArray(0);
}

MeshHandle GlResourceStore::CreateMesh(const MeshData& data, MeshUsage usage) {
    if (!data.IsValid()) return {};
    uint32_t slot;
    if (!freeMeshes_.empty()) {
        slot = freeMeshes_.back();
        freeMeshes_.pop_back();
    } else {
        slot = uint32_t(meshes_.size());
        meshes_.emplace_back();
    }
    GlMesh& m = meshes_[slot];
    m = {};
    m.live = true;
    m.dynamic = usage == MeshUsage::Dynamic;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride, reinterpret_cast<void*>(24));
    // Divisor 1 advances these once per instance: the mesh shaders read 3 to 6 as the model
    // matrix's columns and 7 as the colour.
    for (GLuint loc = 3; loc <= 7; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    Upload(m, data);
    return MeshHandle{slot + 1};
}

bool GlResourceStore::UpdateMesh(MeshHandle mesh, const MeshData& data) {
    if (!mesh || mesh.id > meshes_.size() || !meshes_[mesh.id - 1].live || !data.IsValid()) return false;
    Upload(meshes_[mesh.id - 1], data);
    return true;
}

// Clearing the live flag makes a second call with the same handle return early, so a slot never
// enters the free list twice.
void GlResourceStore::DestroyMesh(MeshHandle mesh) {
    if (!mesh || mesh.id > meshes_.size() || !meshes_[mesh.id - 1].live) return;
    GlMesh& m = meshes_[mesh.id - 1];
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = {};
    freeMeshes_.push_back(mesh.id - 1);
}

// The pointer aims into the vector: a later CreateMesh may move the slots, so don't keep it across
// one.
const GlMesh* GlResourceStore::Mesh(MeshHandle mesh) const {
    if (!mesh || mesh.id > meshes_.size() || !meshes_[mesh.id - 1].live) return nullptr;
    return &meshes_[mesh.id - 1];
}

// Immutable texture storage: core in GLES 3.0 (and WebGL2), an extension before desktop GL 4.2.
bool GlResourceStore::HasTextureStorage() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    // epoxy reports the version as ten times major plus minor, so 42 is 4.2.
    return !epoxy_is_desktop_gl() || epoxy_gl_version() >= 42 ||
           epoxy_has_gl_extension("GL_ARB_texture_storage");
#endif
}

TextureHandle GlResourceStore::CreateTexture(const uint8_t* pixels, int width, int height, int channels,
                                             bool smooth, bool mipmaps) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 4)) return {};
    uint32_t slot;
    if (!freeTextures_.empty()) {
        slot = freeTextures_.back();
        freeTextures_.pop_back();
    } else {
        slot = uint32_t(textures_.size());
        textures_.emplace_back();
    }
    GlTexture& t = textures_[slot];
    t = {};
    t.live = true;
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    const GLenum format = channels == 1 ? GL_RED : GL_RGBA;
    const GLint internal = channels == 1 ? GL_R8 : GL_RGBA8;
    const GLint mag = smooth ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    // Rows are tightly packed: a one-channel row 5 pixels wide is 5 bytes, but the default
    // alignment of 4 would step 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (mipmaps && HasTextureStorage()) {
        // Levels made here and uploaded one by one into storage made for all of them at once: the driver's
        // own mipmap pass would compile a blit shader on a software rasteriser, a large part of start-up.
        GLsizei levels = 1;
        // Counts halvings down to 1x1: 8x4 goes to 4x2, 2x1 and 1x1, giving 4 levels.
        for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2))
            ++levels;
        glTexStorage2D(GL_TEXTURE_2D, levels, GLenum(internal), width, height);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
        std::vector<uint8_t> level;
        const uint8_t* above = pixels;
        int w = width, h = height;
        for (GLint i = 1; i < levels; ++i) {
            // Halve reads the previous level through above, which from the second round on points
            // into level itself; the assignment happens only after the call, and above must then
            // be set again. The size steps below must match Halve's rounding.
            level = MipChain::Halve(above, w, h, channels);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            glTexSubImage2D(GL_TEXTURE_2D, i, 0, 0, w, h, format, GL_UNSIGNED_BYTE, level.data());
            above = level.data();
        }
        min = smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
        if (mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
            min = smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // GL's default minifying filter expects mipmaps, so a texture without them would be incomplete
    // if this were not set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return TextureHandle{slot + 1};
}

void GlResourceStore::DestroyTexture(TextureHandle texture) {
    if (!texture || texture.id > textures_.size() || !textures_[texture.id - 1].live) return;
    glDeleteTextures(1, &textures_[texture.id - 1].id);
    textures_[texture.id - 1] = {};
    freeTextures_.push_back(texture.id - 1);
}

// GL never gives out 0 as a texture name, so it can stand for a handle that is empty, out of range
// or destroyed.
GLuint GlResourceStore::TextureId(TextureHandle texture) const {
    if (!texture || texture.id > textures_.size() || !textures_[texture.id - 1].live) return 0;
    return textures_[texture.id - 1].id;
}

}  // namespace rc
