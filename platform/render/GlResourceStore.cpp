#include "platform/render/GlResourceStore.h"

#include <algorithm>
#include <cstring>

#include "platform/render/MipChain.h"

namespace rc {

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
    meshes_.clear();
    textures_.clear();
    freeMeshes_.clear();
    freeTextures_.clear();
}

void GlResourceStore::Upload(GlMesh& m, const MeshData& data) {
    const size_t n = data.VertexCount();
    std::vector<float>& interleaved = scratch_;  // kept between uploads: dynamic meshes change every frame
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
    if (vbytes > m.vertexBytes || !m.dynamic) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vbytes), interleaved.data(), usage);
        m.vertexBytes = vbytes;
    } else if (vbytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), interleaved.data());
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    if (ibytes > m.indexBytes || !m.dynamic) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ibytes), data.indices.data(), usage);
        m.indexBytes = ibytes;
    } else if (ibytes > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), data.indices.data());
    }
    m.indexCount = GLsizei(data.indices.size());
    glm::vec3 lo, hi;
    data.Bounds(lo, hi);
    m.centre = (lo + hi) * 0.5f;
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

void GlResourceStore::DestroyMesh(MeshHandle mesh) {
    if (!mesh || mesh.id > meshes_.size() || !meshes_[mesh.id - 1].live) return;
    GlMesh& m = meshes_[mesh.id - 1];
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = {};
    freeMeshes_.push_back(mesh.id - 1);
}

const GlMesh* GlResourceStore::Mesh(MeshHandle mesh) const {
    if (!mesh || mesh.id > meshes_.size() || !meshes_[mesh.id - 1].live) return nullptr;
    return &meshes_[mesh.id - 1];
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (channels == 1)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const GLint mag = smooth ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    if (mipmaps) {
        // Levels made here and uploaded one by one: the driver's own mipmap pass would compile a blit shader
        // on a software rasteriser, a large part of start-up.
        const GLenum format = channels == 1 ? GL_RED : GL_RGBA;
        const GLint internal = channels == 1 ? GL_R8 : GL_RGBA8;
        std::vector<uint8_t> level;
        const uint8_t* above = pixels;
        int w = width, h = height;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (GLint i = 1; w > 1 || h > 1; ++i) {
            level = MipChain::Halve(above, w, h, channels);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            glTexImage2D(GL_TEXTURE_2D, i, internal, w, h, 0, format, GL_UNSIGNED_BYTE, level.data());
            above = level.data();
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        min = smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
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

GLuint GlResourceStore::TextureId(TextureHandle texture) const {
    if (!texture || texture.id > textures_.size() || !textures_[texture.id - 1].live) return 0;
    return textures_[texture.id - 1].id;
}

}  // namespace rc
