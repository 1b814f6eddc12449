#include "game/hints/HintDrawer.h"

#include <algorithm>

#include "game/hints/LevelHinter.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/tween/Tweens.h"

namespace rc {

RC_REGISTER(HintDrawer, "HintDrawer") {
    t.Field("HintReady", &HintDrawer::HintReady)
        .Field("HintPoints", &HintDrawer::HintPoints)
        .Field("lr", &HintDrawer::lr)
        .Op("SetUpDrawer", &HintDrawer::SetUpDrawer)
        .Op("HidePath", &HintDrawer::HidePath);
}

void HintDrawer::SetUpDrawer() {
    // Walked by hand rather than through the active-only search: the level tool sets lines up in
    // a tree that is not active.
    LevelHinter* hinter = nullptr;
    for (SceneObject* o = &GameObject(); o && !hinter; o = o->Parent())
        hinter = o->GetComponent<LevelHinter>();
    lh = hinter;
    if (!hinter) return;
    auto& list = hinter->HintDrawerPerRope;
    if (std::find_if(list.begin(), list.end(), [&](const Ref<HintDrawer>& r) { return r.Get() == this; }) ==
        list.end())
        list.push_back(this);
}

void HintDrawer::HidePath() {
    if (LineRenderer* r = lr.Get()) r->SetPositionCount(0);
}

void HintDrawer::HideAllPoints() {
    StartRoutine(HidePointsCo());
}

Routine HintDrawer::HidePointsCo() {
    const std::vector<Ref<SceneObject>> points = HintPoints;
    for (const Ref<SceneObject>& ref : points) {
        co_await EndOfFrame{};
        if (SceneObject* p = ref.Get()) {
            // A pop cut short would leave the point at an odd size for the next showing.
            if (Tweens* tweens = GetScene().System<Tweens>()) tweens->Kill(p->GetTransform(), true);
            p->SetActive(false);
        }
    }
}

}  // namespace rc
