#pragma once
#include <memory>
#include <string>

#include "platform/render/Material.h"
#include "platform/scene/AssetDB.h"

namespace rc {

/// Materials are shared assets listed in `materials.json` of the asset folder:
/// {"BallRed": {"shader": "lit", "color": [1, 0.2, 0.2, 1], "floats": {"_Glossiness": 0.6},
///  "texture": "", "transparent": false, "doubleSided": false, "drawOrder": 0}, ...}; the id is the key.
template <>
struct AssetTraits<Material> {
    static std::shared_ptr<const Material> Load(AssetDB& db, const std::string& id, ParseContext& ctx);
    static std::string IdOf(const Material& m) { return m.Id(); }
};

}  // namespace rc
