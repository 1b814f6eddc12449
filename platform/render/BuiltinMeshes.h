#pragma once
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/MeshData.h"

namespace rc {

/// The procedural meshes every renderer knows by name ("sphere", "box", "cylinder", "capsule",
/// "cup", "funnel", "quad"), kept on the CPU too so that bounds and vertex displays can read
/// them. Built once, never changed.
class BuiltinMeshes {
public:
    /// Every built-in mesh with its name.
    static const std::vector<std::pair<std::string_view, MeshData>>& All();
    /// The built-in mesh of a name, or nullptr.
    static const MeshData* Find(std::string_view name);
};

}  // namespace rc
