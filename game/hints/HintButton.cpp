/*
 * Passes show, hide and toggle requests to the hint of the level in play, and hides a requested
 * hint when the playfield is pressed. It stores no hint state; the hinter is asked each time.
 */
#include "game/hints/HintButton.h"

#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/LevelHinter.h"
#include "platform/input/Input.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(HintButton, "HintButton") {
    t.Field("RGOM", &HintButton::RGOM)
        .Op("ShowHint", &HintButton::ShowHint)
        .Op("HideHint", &HintButton::HideHint)
        .Op("ToggleHint", &HintButton::ToggleHint);
}

// Looked up on every call because each round replaces the level and its hinter. A missing link
// from hub to round to level gives nullptr, which callers must test.
LevelHinter* HintButton::CurrentHinter() const {
    const RefGOManager* hub = RGOM.Get();
    const InGameManager* round = hub ? hub->InGameMgr.Get() : nullptr;
    const LevelManager* level = round ? round->LvlMgr.Get() : nullptr;
    return level ? level->GameObject().GetComponentInChildren<LevelHinter>(true) : nullptr;
}

void HintButton::ShowHint() {
    if (LevelHinter* h = CurrentHinter()) h->ShowHint();
}

void HintButton::HideHint() {
    if (LevelHinter* h = CurrentHinter()) h->HideHint();
}

void HintButton::ToggleHint() {
    LevelHinter* h = CurrentHinter();
    if (!h) return;
    if (h->HintRequested())
        h->HideHint();
    else
        h->ShowHint();
}

// Only reads the press and does not claim it, so the same press can begin a stroke.
void HintButton::Update() {
    // Presses on the UI are claimed by it before gameplay looks, so a press seen here is on the
    // playfield.
    if (!Require<Input>().GetMouseButtonDown(0)) return;
    LevelHinter* h = CurrentHinter();
    if (h && h->HintRequested()) h->HideHint();
}

}  // namespace rc
