/*
 * Turns a JSON file into a shared, immutable section: it resolves the id to a file, checks the
 * document's shape, builds the section from the one key present and stamps it with the id.
 */
#include "platform/rope/RopeSectionAsset.h"

#include "platform/scene/FieldTraits.h"
#include "platform/scene/ParseContext.h"

namespace rc {

std::shared_ptr<const RopeSection> AssetTraits<RopeSection>::Load(AssetDB& db, const std::string& id,
                                                                  ParseContext& ctx) {
    const auto file = db.Resolve(id, ".json", ctx);
    ParseContext fileCtx(file.string(), &db);
    const nlohmann::json doc = db.ReadJson(file, fileCtx);
    // Exactly one key is accepted, so a file cannot give both a circle and points.
    if (!doc.is_object() || doc.size() != 1 || !(doc.contains("circle") || doc.contains("points")))
        fileCtx.Fail("expected {\"circle\": segments} or {\"points\": [[x, y], ...]}");
    auto section = std::make_shared<RopeSection>();
    if (doc.contains("circle")) {
        PointerScope s(fileCtx, std::string("circle"));
        const int n = FieldTraits<int>::Parse(doc["circle"], fileCtx);
        // Circle would quietly raise a smaller count to 3; checking here reports it instead.
        if (n < 3) fileCtx.Fail("a circle needs at least 3 segments");
        *section = RopeSection::Circle(n);
    } else {
        PointerScope s(fileCtx, std::string("points"));
        const auto points = FieldTraits<std::vector<glm::vec2>>::Parse(doc["points"], fileCtx);
        if (points.size() < 3) fileCtx.Fail("a section needs at least 3 points");
        *section = RopeSection::FromPoints(points);
    }
    // Set last, because assigning the built section above replaces the whole object, id included.
    section->id = id;
    return section;
}

}  // namespace rc
