#include "game/GameTypes.h"

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallInactiveManager.h"
#include "game/balls/BallKillBoxManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRod.h"
#include "game/drawing/DrawRope.h"
#include "game/drawing/RodInfo.h"
#include "game/drawing/RopeAttachable.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeInfo.h"
#include "game/drawing/RopeSettings.h"
#include "game/effects/ShaderLiquidWobble.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/LevelHinter.h"
#include "game/util/AnimatedButton.h"
#include "game/util/LookAtMainCamera.h"
#include "game/util/TempScript.h"

namespace rc {

void RegisterGameTypes() {
    RegisterTypes<AllBallsManager, BallCollectorManager, BallInactiveManager, BallKillBoxManager, BallManager,
                  BallSpawnerManager>();
    RegisterTypes<DrawPoints, DrawRod, RodInfo, RopeAttachable, RopeBrain, RopeSettings>();
    RegisterTypes<DrawRope, RopeInfo>();
    RegisterTypes<ShaderLiquidWobble>();
    RegisterTypes<AllLevelsManager, GameStateManager, InGameManager, LevelManager, RefGOManager>();
    RegisterTypes<HintDrawer, LevelHinter>();
    RegisterTypes<AnimatedButton, LookAtMainCamera, TempScript>();
}

}  // namespace rc
