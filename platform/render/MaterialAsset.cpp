/*
 * Serves materials by id from a folder's materials.json, parsed whole on the first request and
 * kept for the life of the process. Load finds the table for the database's root, calls ReadTable
 * if there is none, then looks up the id. Callers asking for the same id in one folder share one
 * constant Material, and later edits to the file are not picked up.
 */
#include "platform/render/MaterialAsset.h"

#include <map>
#include <mutex>

#include "platform/scene/FieldTraits.h"
#include "platform/scene/ParseContext.h"

namespace rc {

namespace {
// Parsed materials.json per asset folder, read once.
std::map<std::string, std::map<std::string, std::shared_ptr<const Material>>>& Tables() {
    // Allocated once and never deleted, so the tables stay usable while other static objects are
    // being destroyed.
    static auto* t = new std::map<std::string, std::map<std::string, std::shared_ptr<const Material>>>;
    return *t;
}

std::map<std::string, std::shared_ptr<const Material>> ReadTable(AssetDB& db, ParseContext& outer) {
    std::filesystem::path file = db.Resolve("materials", ".json", outer);
    // A separate context carries the name of the materials file, while outer belongs to whoever
    // asked for the asset.
    ParseContext ctx(file.string(), &db);
    nlohmann::json doc = db.ReadJson(file, ctx);
    if (!doc.is_object()) ctx.Fail("expected an object of materials by id");
    std::map<std::string, std::shared_ptr<const Material>> out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // This key is reserved for notes: its value may be any JSON, and no material can have it
        // as an id.
        if (it.key() == "comment") continue;
        PointerScope s(ctx, it.key());
        const auto& m = it.value();
        if (!m.is_object()) ctx.Fail("expected a material object");
        // Fields missing from the JSON keep the class defaults, such as the lit shader and a white
        // colour.
        auto mat = std::make_shared<Material>();
        mat->SetId(it.key());
        for (auto f = m.begin(); f != m.end(); ++f) {
            PointerScope sf(ctx, f.key());
            const std::string& k = f.key();
            if (k == "shader") {
                auto kind = Material::ParseShader(FieldTraits<std::string>::Parse(f.value(), ctx));
                if (!kind) ctx.Fail("unknown shader (lit, unlit, liquid, ui, particle, line)");
                mat->SetShader(*kind);
            } else if (k == "color") {
                mat->SetColor(FieldTraits<glm::vec4>::Parse(f.value(), ctx));
            } else if (k == "texture") {
                mat->SetTexture(FieldTraits<std::string>::Parse(f.value(), ctx));
            } else if (k == "transparent") {
                mat->SetTransparent(FieldTraits<bool>::Parse(f.value(), ctx));
            } else if (k == "drawOrder") {
                const int order = FieldTraits<int>::Parse(f.value(), ctx);
                // SetDrawOrder narrows to 16 bits, so without this check 40000 would wrap to
                // -25536.
                if (order < -100 || order > 100) ctx.Fail("drawOrder out of range (-100 to 100)");
                mat->SetDrawOrder(order);
            } else if (k == "doubleSided") {
                mat->SetDoubleSided(FieldTraits<bool>::Parse(f.value(), ctx));
            } else if (k == "floats") {
                if (!f.value().is_object()) ctx.Fail("expected an object of named floats");
                for (auto p = f.value().begin(); p != f.value().end(); ++p) {
                    PointerScope sp(ctx, p.key());
                    // The table holds eight properties, so a ninth distinct name fails here.
                    if (!mat->SetFloat(p.key(), FieldTraits<float>::Parse(p.value(), ctx)))
                        ctx.Fail("too many float properties");
                }
            } else {
                // Rejecting unknown keys stops a misspelt field from silently leaving its default
                // in place.
                ctx.Fail("unknown field \"" + k + "\" of a material");
            }
        }
        out[it.key()] = mat;
    }
    return out;
}
}  // namespace

std::shared_ptr<const Material> AssetTraits<Material>::Load(AssetDB& db, const std::string& id,
                                                            ParseContext& ctx) {
    // Engines on other threads may load materials at the same time; a folder's table, once in,
    // never changes.
    static std::mutex mutex;
    // Held during the read too, so two threads cannot parse the same folder twice. The mutex is
    // not recursive: nothing ReadTable calls may load a material.
    std::lock_guard lock(mutex);
    auto& tables = Tables();
    const std::string key = db.Root().string();
    auto t = tables.find(key);
    // ReadTable finishes before emplace starts, so a read that throws stores nothing and the next
    // request tries again.
    if (t == tables.end()) t = tables.emplace(key, ReadTable(db, ctx)).first;
    auto it = t->second.find(id);
    if (it == t->second.end()) ctx.Fail("missing material \"" + id + "\" (not in materials.json)");
    return it->second;
}

}  // namespace rc
