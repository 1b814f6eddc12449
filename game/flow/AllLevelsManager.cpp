#include "game/flow/AllLevelsManager.h"

#include "game/flow/Constants.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"

namespace rc {

namespace {
// Throw unless the template is a level: its root carries a LevelManager.
void CheckLevel(const Template& level) {
    for (const ComponentSpec& c : level.Root().components)
        if (c.type == &LevelManager::StaticType()) return;
    throw DataError(level.file, "/root", "a level's root needs a LevelManager component");
}

// The game needs something to play: a list of at least one level, each a real level.
void CheckLevelList(const ComponentSpec& spec, ParseContext& ctx) {
    using List = std::vector<std::shared_ptr<const Template>>;
    const List* list = spec.Find<List>("LevelTemplates");
    if (!list) ctx.Fail("needs \"LevelTemplates\", the levels in play order");
    PointerScope s(ctx, "LevelTemplates");
    if (list->empty()) ctx.Fail("the level list is empty (at least one level is needed)");
    for (size_t i = 0; i < list->size(); ++i) {
        PointerScope si(ctx, i);
        if (!(*list)[i]) ctx.Fail("no level (null)");
        try {
            CheckLevel(*(*list)[i]);
        } catch (const DataError& e) {
            throw e.ReferredFrom(ctx.File(), ctx.Pointer());
        }
    }
}
}  // namespace

RC_REGISTER(AllLevelsManager, "AllLevelsManager") {
    t.Field("RGOM", &AllLevelsManager::RGOM)
        .Field("LevelTemplates", &AllLevelsManager::LevelTemplates)
        .Check(&CheckLevelList);
}

void AllLevelsManager::Awake() { SetCurLevelIdx(GetEngine().Prefs().GetInt(Constants::PPLevelClearedKey, 0)); }

void AllLevelsManager::SetCurLevelIdx(int32_t lvlIdx) {
    if (lvlIdx == CurLevelIdx) return;
    CurLevelIdx = lvlIdx;
}

std::shared_ptr<const Template> AllLevelsManager::GetLevelTemplate() const {
    const auto n = static_cast<int64_t>(LevelTemplates.size());
    if (n == 0) return nullptr;
    int64_t i = static_cast<int64_t>(CurLevelIdx) % n;
    if (i < 0) i += n;  // a negative index (never stored by the game) still picks a template
    return LevelTemplates[static_cast<size_t>(i)];
}

void AllLevelsManager::OnLevelComplete() { GetEngine().Prefs().SetInt(Constants::PPLevelClearedKey, CurLevelIdx + 1); }

void AllLevelsManager::GotoNextLevel() {
    SetCurLevelIdx(CurLevelIdx + 1);
    GetEngine().Prefs().SetInt(Constants::PPLevelClearedKey, CurLevelIdx);
}

}  // namespace rc
