#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace rc {

/// CPU-side triangle mesh: per-vertex positions, normals and uvs, and triangle indices.
/// Front faces follow the right-hand rule: cross(b - a, c - a) points out of the surface.
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;

    /// Number of vertices.
    size_t VertexCount() const { return positions.size(); }
    /// Number of triangles.
    size_t TriangleCount() const { return indices.size() / 3; }
    /// Empty all arrays, keeping their capacity.
    void Clear();
    /// Add one vertex and return its index.
    uint32_t AddVertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv);
    /// Add one triangle.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    /// Append another mesh, its indices shifted.
    void Append(const MeshData& other);
    /// Transform positions by a matrix and normals by its inverse transpose.
    void Transform(const glm::mat4& m);
    /// True when the arrays agree in size and every index names a vertex.
    bool IsValid() const;
    /// Smallest and largest corner of the positions' bounding box.
    void Bounds(glm::vec3& min, glm::vec3& max) const;
};

}  // namespace rc
