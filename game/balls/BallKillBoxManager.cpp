/*
 * Turns a trigger contact into an explosion and a removal through the ball registry, passing over
 * objects without a BallManager.
 */
#include "game/balls/BallKillBoxManager.h"

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(BallKillBoxManager, "BallKillBoxManager") {
    t.Field("RGOM", &BallKillBoxManager::RGOM);
}

void BallKillBoxManager::OnTriggerEnter(Collider& other) {
    BallManager* ball = other.GameObject().GetComponent<BallManager>();
    if (!ball) return;
    // Played before the removal, while the ball is still active where it was hit.
    ball->PlayBallExplosionFX();
    if (AllBallsManager* reg = RGOM ? RGOM->AllBallsMgr.Get() : nullptr) reg->RemoveBallMgr(ball);
}

}  // namespace rc
