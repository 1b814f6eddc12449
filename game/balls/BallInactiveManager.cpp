#include "game/balls/BallInactiveManager.h"

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/balls/SleepingBallLook.h"
#include "game/flow/RefGOManager.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(BallInactiveManager, "BallInactiveManager") {
    t.Field("RGOM", &BallInactiveManager::RGOM)
        .Field("BallMgr", &BallInactiveManager::BallMgr)
        .Field("CurRB", &BallInactiveManager::CurRB)
        .Field("IsActivated", &BallInactiveManager::IsActivated);
}

void BallInactiveManager::Init(RefGOManager* rgom) {
    RGOM = rgom;
    BallMgr = GetComponent<BallManager>();
    BallMgr->SetEnabled(false);
    CurRB = GetComponent<Rigidbody>();
    CurRB->IsKinematic = true;
    CurRB->Refresh();
    SleepingBallLook::Apply(GameObject());
}

void BallInactiveManager::OnCollisionEnter(const Collision& collision) {
    if (IsActivated) return;
    // Only a ball wakes a dormant ball: lines, obstacles and the cup do not.
    SceneObject* other = collision.gameObject.Get();
    if (!other || !other->GetComponent<BallManager>()) return;
    CurRB->IsKinematic = false;
    CurRB->Refresh();
    BallMgr->SetEnabled(true);
    // Its own look back first: Init then gives it its size and colour for play.
    if (SleepingBallLook* look = GetComponent<SleepingBallLook>()) look->Wake();
    BallMgr->Init(RGOM.Get());
    if (AllBallsManager* reg = RGOM ? RGOM->AllBallsMgr.Get() : nullptr) reg->IncludeBallMgr(BallMgr.Get());
    GetScene().Destroy(this);
    IsActivated = true;
}

}  // namespace rc
