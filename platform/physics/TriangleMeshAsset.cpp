/*
 * Loads a collision mesh from its JSON file into a TriangleMeshData, checking it on the way.
 * Vertices are read before indices because each index is checked against the vertex count, and
 * problems are reported through a context opened on the mesh's own file.
 */
#include "platform/physics/TriangleMeshAsset.h"

#include "platform/scene/DataLimits.h"
#include "platform/scene/FieldTraits.h"
#include "platform/scene/ParseContext.h"

namespace rc {

std::shared_ptr<const TriangleMeshData> AssetTraits<TriangleMeshData>::Load(AssetDB& db,
                                                                            const std::string& id,
                                                                            ParseContext& ctx) {
    const auto file = db.Resolve(id, ".json", ctx);
    ParseContext fileCtx(file.string(), &db);
    const nlohmann::json doc = db.ReadJson(file, fileCtx);
    if (!doc.is_object()) fileCtx.Fail("expected an object with \"vertices\" and \"indices\"");
    // A misspelt key is reported by its own name here, instead of being ignored.
    for (const auto& [key, value] : doc.items())
        if (key != "vertices" && key != "indices") {
            PointerScope s(fileCtx, key);
            fileCtx.Fail("unknown field \"" + key + "\"");
        }
    auto mesh = std::make_shared<TriangleMeshData>();
    mesh->id = id;
    {
        PointerScope s(fileCtx, std::string("vertices"));
        // The lookup below needs the key to exist: operator[] on a const json object does not add
        // a missing one.
        if (!doc.contains("vertices")) fileCtx.Fail("missing");
        mesh->vertices = FieldTraits<std::vector<glm::vec3>>::Parse(doc["vertices"], fileCtx);
        detail::CheckWithin(doc["vertices"], -DataLimits::WorldExtent, DataLimits::WorldExtent, fileCtx);
    }
    {
        PointerScope s(fileCtx, std::string("indices"));
        if (!doc.contains("indices")) fileCtx.Fail("missing");
        mesh->indices = FieldTraits<std::vector<uint32_t>>::Parse(doc["indices"], fileCtx);
        if (mesh->indices.empty() || mesh->indices.size() % 3 != 0)
            fileCtx.Fail("expected a non-empty multiple of three indices");
        for (size_t i = 0; i < mesh->indices.size(); ++i)
            if (mesh->indices[i] >= mesh->vertices.size()) {
                // Points the error at the single entry: with 4 vertices, the valid indices are 0
                // to 3 and a 4 fails here.
                PointerScope e(fileCtx, i);
                fileCtx.Fail("index " + std::to_string(mesh->indices[i]) + " names no vertex");
            }
    }
    return mesh;
}

}  // namespace rc
