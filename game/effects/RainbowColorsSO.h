#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/AssetDB.h"

namespace rc {

class Material;
class Random;

/// A data asset holding a list of materials and its own pick of the next one
/// (`palettes/<id>.json`: {"MaterialsList": ["PaletteBlue", ...]}).
class RainbowColorsSO {
public:
    /// Pick methods; note the numbering is the reverse of the palette's.
    enum class getColorMethods { Random = 0, Sequential = 1 };

    std::vector<std::shared_ptr<const Material>> MaterialsList;
    std::string Id;

    /// The material after Index: Sequential wraps by subtracting the length (so Index n gives the
    /// material at 1); Random draws uniformly, again while it repeats Index with AlwaysNewMaterial.
    std::shared_ptr<const Material> GetNextColor(getColorMethods Method, int Index, bool AlwaysNewMaterial,
                                                 Random& rng) const;
};

template <>
struct AssetTraits<RainbowColorsSO> {
    static std::shared_ptr<const RainbowColorsSO> Load(AssetDB& db, const std::string& id, ParseContext& ctx);
    static std::string IdOf(const RainbowColorsSO& a) { return a.Id; }
};

}  // namespace rc
