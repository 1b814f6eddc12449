#include "game/flow/AllLevelsManager.h"

#include <limits>
#include <string>

#include "game/flow/Constants.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"
#include "platform/core/Log.h"
#include "platform/scene/TypeBuilder.h"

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

namespace {

// The index after `idx`; at the largest index it stays put rather than wrap.
int32_t NextIdx(int32_t idx, Log& log) {
    if (idx < std::numeric_limits<int32_t>::max()) return idx + 1;
    log.Warning("levels: the level index is at its largest value; it stays there");
    return idx;
}

}  // namespace

void AllLevelsManager::Awake() {
    int32_t stored = Require<PrefStore>().GetInt(Constants::PPLevelClearedKey, 0);
    if (stored < 0) {  // only a hand-edited file holds one
        GetLog().Warning(std::string("prefs: ") + Constants::PPLevelClearedKey + " " +
                         std::to_string(stored) + " is out of range; starting from the first level");
        stored = 0;
    }
    SetCurLevelIdx(stored);
}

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

void AllLevelsManager::OnLevelComplete() {
    Require<PrefStore>().SetInt(Constants::PPLevelClearedKey, NextIdx(CurLevelIdx, GetLog()));
}

void AllLevelsManager::GotoNextLevel() {
    SetCurLevelIdx(NextIdx(CurLevelIdx, GetLog()));
    Require<PrefStore>().SetInt(Constants::PPLevelClearedKey, CurLevelIdx);
}

}  // namespace rc
