#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class RefGOManager;
class Template;

/// The level catalogue: level templates in play order and the persisted index of the level
/// to play. The list loops: the index keeps counting and picks its template by remainder.
class AllLevelsManager : public Component {
    RC_COMPONENT(AllLevelsManager)
public:
    Ref<RefGOManager> RGOM;
    std::vector<std::shared_ptr<const Template>> LevelTemplates;
    int32_t CurLevelIdx = -1;

    int32_t GetCurLevelIdx() const { return CurLevelIdx; }
    /// The template of the current level (index modulo the list length).
    std::shared_ptr<const Template> GetLevelTemplate() const;
    /// Store index + 1 as the level to start with next launch; the index itself stays.
    void OnLevelComplete();
    /// Advance the index and store it.
    void GotoNextLevel();
    /// Set the index when it differs.
    void SetCurLevelIdx(int32_t lvlIdx);

    void Awake() override;
};

}  // namespace rc
