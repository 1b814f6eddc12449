/*
 * Flips the scene's time scale from a debugging key or the bound operation, keeping no state of
 * its own.
 */
#include "game/util/SlowmoToggler.h"

#include "platform/input/DebugKeys.h"
#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(SlowmoToggler, "SlowmoToggler") {
    t.Op("Slowmo", &SlowmoToggler::ToggleSlowmo);
}

void SlowmoToggler::Slowmo(bool slowmo) {
    GetScene().GetTime().timeScale = slowmo ? kSlowScale : 1.0f;
}

void SlowmoToggler::ToggleSlowmo() {
    // Reads the current scale, so changes made elsewhere count: 1 goes to 0.25, while 0.25 or a
    // stopped 0 goes to 1.
    Slowmo(GetScene().GetTime().timeScale > kSlowScale);
}

void SlowmoToggler::Update() {
    if (Require<Input>().GetKeyDown(DebugKeyFor(DebugAction::SlowMotion))) ToggleSlowmo();
}

}  // namespace rc
