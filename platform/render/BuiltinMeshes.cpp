/*
 * Builds the mesh table on the first call to All and hands out references into it, so pointers
 * from Find stay valid while the program runs.
 */
#include "platform/render/BuiltinMeshes.h"

#include "platform/render/MeshFactory.h"

namespace rc {

const std::vector<std::pair<std::string_view, MeshData>>& BuiltinMeshes::All() {
    static const std::vector<std::pair<std::string_view, MeshData>> meshes = {
        {"sphere", MeshFactory::Sphere()},     {"box", MeshFactory::Box()},
        {"cylinder", MeshFactory::Cylinder()}, {"capsule", MeshFactory::Capsule()},
        {"cup", MeshFactory::Cup()},           {"funnel", MeshFactory::Funnel()},
        {"quad", MeshFactory::Quad()},
    };
    return meshes;
}

const MeshData* BuiltinMeshes::Find(std::string_view name) {
    // Names must match exactly; the first match in table order wins.
    for (const auto& [n, data] : All())
        if (n == name) return &data;
    return nullptr;
}

}  // namespace rc
