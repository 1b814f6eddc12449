/*
 * Builds and edits triangle meshes as parallel vertex arrays plus an index list. A vertex is one
 * slot across positions, normals and uvs, so each operation that adds vertices must grow all three
 * together. Indices are stored unchecked, and IsValid is the test for a finished mesh.
 */
#include "platform/render/MeshData.h"

#include <limits>

namespace rc {

void MeshData::Clear() {
    positions.clear();
    normals.clear();
    uvs.clear();
    indices.clear();
}

uint32_t MeshData::AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    positions.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    return uint32_t(positions.size() - 1);
}

void MeshData::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

void MeshData::Append(const MeshData& other) {
    // Taken before the insertions, so it is the slot of the other mesh's first vertex: after 4
    // existing vertices, its index 0 becomes 4.
    const uint32_t base = uint32_t(positions.size());
    positions.insert(positions.end(), other.positions.begin(), other.positions.end());
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    indices.reserve(indices.size() + other.indices.size());
    for (uint32_t i : other.indices) indices.push_back(base + i);
}

void MeshData::Transform(const glm::mat4& m) {
    // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2 turns
    // (0.707, 0.707, 0) into (0.354, 0.707, 0), which is then normalised to (0.447, 0.894, 0).
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
    for (auto& p : positions) p = glm::vec3(m * glm::vec4(p, 1.0f));
    for (auto& v : normals) {
        const glm::vec3 t = n * v;
        const float len = glm::length(t);
        // A zero normal stays zero instead of being divided by zero.
        v = len > 0.0f ? t / len : t;
    }
    // A mirroring transform turns the triangles inside out; swap two corners to keep them facing out.
    if (glm::determinant(glm::mat3(m)) < 0.0f) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    }
}

bool MeshData::IsValid() const {
    if (normals.size() != positions.size() || uvs.size() != positions.size()) return false;
    if (indices.size() % 3 != 0) return false;
    for (uint32_t i : indices)
        if (i >= positions.size()) return false;
    return true;
}

void MeshData::Bounds(glm::vec3& min, glm::vec3& max) const {
    if (positions.empty()) {
        min = max = glm::vec3(0.0f);
        return;
    }
    // Starts with an inverted box, so the first point replaces both corners.
    min = glm::vec3(std::numeric_limits<float>::max());
    max = -min;
    for (const auto& p : positions) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
}

}  // namespace rc
