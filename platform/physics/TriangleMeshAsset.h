#pragma once
#include <memory>
#include <string>

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/AssetDB.h"

namespace rc {

/// Collision meshes are assets `<id>.json` of the asset folder:
/// {"vertices": [[x, y, z], ...], "indices": [a, b, c, ...]} (three indices per triangle).
template <>
struct AssetTraits<TriangleMeshData> {
    static std::shared_ptr<const TriangleMeshData> Load(AssetDB& db, const std::string& id,
                                                        ParseContext& ctx);
    static std::string IdOf(const TriangleMeshData& m) { return m.id; }
};

}  // namespace rc
