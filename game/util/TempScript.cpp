/*
 * Calls ActivateAllRods on the referenced rod builder in the frame the ActivateRods debugging key
 * goes down; without a builder the key does nothing.
 */
#include "game/util/TempScript.h"

#include "game/drawing/DrawRod.h"
#include "platform/app/Engine.h"
#include "platform/input/DebugKeys.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(TempScript, "TempScript") {
    t.Field("dr", &TempScript::dr);
}

void TempScript::Update() {
    if (Require<Input>().GetKeyDown(DebugKeyFor(DebugAction::ActivateRods)))
        if (DrawRod* rod = dr.Get()) rod->ActivateAllRods();
}

}  // namespace rc
