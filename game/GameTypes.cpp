/*
 * Hands the game's component classes to the platform's type registration, in batches that roughly
 * follow the folders under game. The set is fixed at compile time, because the classes are
 * template arguments, so each one needs its header included above and its name in one of the lists
 * below. The field tables stay with the classes, in the RC_REGISTER block of their own source
 * files.
 */
#include "game/GameTypes.h"

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallInactiveManager.h"
#include "game/balls/BallKillBoxManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/balls/SleepingBallLook.h"
#include "game/drawing/DrawPoints.h"
#include "game/drawing/DrawRod.h"
#include "game/drawing/DrawRope.h"
#include "game/drawing/RodInfo.h"
#include "game/drawing/RopeAttachable.h"
#include "game/drawing/RopeBrain.h"
#include "game/drawing/RopeInfo.h"
#include "game/drawing/RopeSettings.h"
#include "game/effects/ColorsManager.h"
#include "game/effects/CupLiquidLevel.h"
#include "game/effects/CupSinkingBall.h"
#include "game/effects/FXManager.h"
#include "game/effects/OrvFeedbackColorManagerMaterialChange.h"
#include "game/effects/OrvFeedbackRecycledPFXCustomColor.h"
#include "game/effects/OrvFeedbackRecycledSpawnPFX.h"
#include "game/effects/OrvFeedbackTweenAnim.h"
#include "game/effects/Orv_ParticleSystem.h"
#include "game/effects/RecycledSpawnFeedback.h"
#include "game/effects/ShaderLiquidWobble.h"
#include "game/effects/TweenAnimationFeedback.h"
#include "game/effects/TweenPathFeedback.h"
#include "game/flow/AllLevelsManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelCompleteEfxManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/HintButton.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "game/settings/AudioCollectionManager.h"
#include "game/settings/AudioManager.h"
#include "game/settings/SettingsManager.h"
#include "game/util/AnimatedButton.h"
#include "game/util/DestroySelfAfterDelay.h"
#include "game/util/HideAllMeshes.h"
#include "game/util/LookAtMainCamera.h"
#include "game/util/NormalsVisualizer.h"
#include "game/util/OrvMovementDragger.h"
#include "game/util/Orv_Guides.h"
#include "game/util/Orv_SmoothFollower.h"
#include "game/util/SlowmoToggler.h"
#include "game/util/TempScript.h"

namespace rc {

// A new component is added by including its header and naming it in one of these calls; which
// batch it joins is a matter of grouping, and at present no class is named twice.
void RegisterGameTypes() {
    RegisterTypes<AllBallsManager, BallCollectorManager, BallInactiveManager, BallKillBoxManager, BallManager,
                  BallSpawnerManager>();
    // From game/balls like the batch before it, though it is a look rather than a manager.
    RegisterTypes<SleepingBallLook>();
    RegisterTypes<DrawPoints, DrawRod, RodInfo, RopeAttachable, RopeBrain, RopeSettings>();
    // These two also come from game/drawing, so look in both calls before adding a drawing type.
    RegisterTypes<DrawRope, RopeInfo>();
    RegisterTypes<ShaderLiquidWobble>();
    // The effects folder is spread over three calls: the liquid wobble above, this batch, and the
    // cup's effects below.
    RegisterTypes<ColorsManager, FXManager, Orv_ParticleSystem, RecycledSpawnFeedback,
                  OrvFeedbackRecycledPFXCustomColor, OrvFeedbackRecycledSpawnPFX, OrvFeedbackTweenAnim,
                  TweenAnimationFeedback, TweenPathFeedback, OrvFeedbackColorManagerMaterialChange>();
    RegisterTypes<CupLiquidLevel, CupSinkingBall>();
    RegisterTypes<AllLevelsManager, GameStateManager, InGameManager, LevelManager, RefGOManager>();
    RegisterTypes<HintButton, HintDrawer, LevelHinter>();
    // Declared in game/flow with the managers two calls up, despite the effect in its name.
    RegisterTypes<LevelCompleteEfxManager>();
    RegisterTypes<AudioCollectionManager, AudioManager, SettingsManager>();
    // The helpers of game/util take up this call and the next.
    RegisterTypes<AnimatedButton, LookAtMainCamera, TempScript>();
    RegisterTypes<DestroySelfAfterDelay, HideAllMeshes, NormalsVisualizer, OrvMovementDragger, Orv_Guides,
                  Orv_SmoothFollower, SlowmoToggler>();
}

}  // namespace rc
