/*
 * Starts one routine in Start that waits DelayTillDestroy and then has the scene destroy the whole
 * object, not just this component.
 */
#include "game/util/DestroySelfAfterDelay.h"

#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(DestroySelfAfterDelay, "DestroySelfAfterDelay") {
    t.Field("DelayTillDestroy", &DestroySelfAfterDelay::DelayTillDestroy);
}

void DestroySelfAfterDelay::Start() {
    StartRoutine(DestroyLater());
}

Routine DestroySelfAfterDelay::DestroyLater() {
    co_await WaitSeconds{DelayTillDestroy};
    GetScene().Destroy(&GameObject());
}

}  // namespace rc
