#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class Template;
class GameStateManager;
class AllLevelsManager;
class InGameManager;
class AllBallsManager;
class AudioManager;
class TextLabel;
class DrawRope;

/// The hub of shared references: every manager reaches the others through it.
/// Fields only, all set in the scene data.
class RefGOManager : public Component {
    RC_COMPONENT(RefGOManager)
public:
    Ref<GameStateManager> GameStateMgr;
    Ref<AllLevelsManager> AllLevelsMgr;
    Ref<InGameManager> InGameMgr;
    Ref<AudioManager> AudioMgr;
    Ref<AllBallsManager> AllBallsMgr;
    /// The round's rope builder; empty in rod rounds. While it is set the ball registry shows
    /// its steering debug arrows.
    Ref<DrawRope> CurDrawRope;
    std::shared_ptr<const Template> RodsDrawHandlerTemplate;
    std::shared_ptr<const Template> BallTemplate;
    std::vector<std::shared_ptr<const Template>> BallCollectorEfxTemplates;
    glm::vec4 CollectStartCol{1.0f, 0.0f, 0.0f, 1.0f};
    glm::vec4 CollectReachedCol{0.0f, 1.0f, 0.0f, 1.0f};
    Ref<SceneObject> MainCanvas;
    Ref<TextLabel> LevelText;
    Ref<SceneObject> CoinImg;
    Ref<SceneObject> CoinsViewGO;
};

}  // namespace rc
