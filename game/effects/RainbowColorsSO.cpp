/*
 * Loads a palette asset from JSON and picks a material from it. Load is strict: an unknown key, a
 * non-list or a non-string entry fails with the position in the document. GetNextColor keeps no
 * state, so the caller holds the current index and passes it in each time.
 */
#include "game/effects/RainbowColorsSO.h"

#include "platform/core/Random.h"
#include "platform/render/MaterialAsset.h"

namespace rc {

std::shared_ptr<const Material> RainbowColorsSO::GetNextColor(getColorMethods Method, int Index,
                                                              bool AlwaysNewMaterial, Random& rng) const {
    const int n = static_cast<int>(MaterialsList.size());
    if (n == 0) return nullptr;
    int k = 0;
    if (Method == getColorMethods::Sequential) {
        // With 3 materials, Index 2 gives 3 - 3 = 0 and Index -1 gives 0. The length is subtracted
        // only once, so Index 5 leaves k at 3 and returns null below.
        k = Index + 1;
        if (k >= n) k -= n;
    } else {
        k = rng.Range(0, n);
        // A single material would always repeat Index and loop forever, hence n > 1.
        if (AlwaysNewMaterial && n > 1)
            while (k == Index) k = rng.Range(0, n);
    }
    // An index far outside the list has no material to give.
    if (k < 0 || k >= n) return nullptr;
    return MaterialsList[static_cast<size_t>(k)];
}

std::shared_ptr<const RainbowColorsSO> AssetTraits<RainbowColorsSO>::Load(AssetDB& db, const std::string& id,
                                                                          ParseContext& ref) {
    const std::filesystem::path file = db.Resolve(id, ".json", ref);
    ParseContext ctx(file.string(), &db);
    const nlohmann::json doc = db.ReadJson(file, ctx);
    if (!doc.is_object()) ctx.Fail("expected {\"MaterialsList\": [material ids]}");
    auto asset = std::make_shared<RainbowColorsSO>();
    asset->Id = id;
    // A document without MaterialsList loads as an empty palette, for which GetNextColor returns
    // null.
    for (const auto& [key, value] : doc.items()) {
        PointerScope s(ctx, key);
        if (key == "comment") continue;
        if (key != "MaterialsList") ctx.Fail("unknown field \"" + key + "\" (MaterialsList)");
        if (!value.is_array()) ctx.Fail("expected a list of material ids");
        for (size_t i = 0; i < value.size(); ++i) {
            PointerScope si(ctx, i);
            if (!value[i].is_string()) ctx.Fail("expected a material id");
            asset->MaterialsList.push_back(db.Get<Material>(value[i].get<std::string>(), ctx));
        }
    }
    return asset;
}

}  // namespace rc
