#include "game/flow/AllLevelsManager.h"

#include "game/flow/Constants.h"
#include "game/flow/RefGOManager.h"
#include "platform/app/Engine.h"

namespace rc {

RC_REGISTER(AllLevelsManager, "AllLevelsManager") {
    t.Field("RGOM", &AllLevelsManager::RGOM).Field("LevelTemplates", &AllLevelsManager::LevelTemplates);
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
