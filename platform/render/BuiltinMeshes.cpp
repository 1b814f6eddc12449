#include "platform/render/BuiltinMeshes.h"

#include "platform/render/MeshFactory.h"

namespace rc {

namespace {

// The game's cups, liquids and funnels stand at most a few hundred pixels across, where the smooth normals
// keep these many sides round; each side is a row of small triangles to set up. The counts are multiples of
// four, so the bounds stay those of the round shape. The cup's rim is a few pixels wide: two pieces round it.
// The glass and liquid shaders find their side outlines from the turn between neighbouring sides (kHalfSide
// in GlShaderSources.cpp): change both together.
constexpr int kCupSides = 24;
constexpr int kFunnelSides = 24;

MeshData Cup() {
    CupShape s;
    s.segments = kCupSides;
    s.rimSteps = 2;
    return MeshFactory::Cup(s);
}

MeshData Funnel() {
    FunnelShape s;
    s.segments = kFunnelSides;
    return MeshFactory::Funnel(s);
}

}  // namespace

const std::vector<std::pair<std::string_view, MeshData>>& BuiltinMeshes::All() {
    static const std::vector<std::pair<std::string_view, MeshData>> meshes = {
        {"sphere", MeshFactory::Sphere()},
        {"box", MeshFactory::Box()},
        {"cylinder", MeshFactory::Cylinder(0.5f, 2.0f, kCupSides)},
        {"capsule", MeshFactory::Capsule()},
        {"cup", Cup()},
        {"funnel", Funnel()},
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
