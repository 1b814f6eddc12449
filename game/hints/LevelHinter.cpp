#include "game/hints/LevelHinter.h"

#include <algorithm>

#include "platform/scene/CurveField.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(LevelHinter, "LevelHinter") {
    t.Field("PerPointDuration", &LevelHinter::PerPointDuration)
        .Field("HandPointer", &LevelHinter::HandPointer)
        .Field("DarknessTint", &LevelHinter::DarknessTint)
        .Field("HintDrawerPerRope", &LevelHinter::HintDrawerPerRope)
        .Field("SpeedCurve", &LevelHinter::SpeedCurve)
        .Field("PerRopeDuration", &LevelHinter::PerRopeDuration);
}

RC_REGISTER(HintDrawer, "HintDrawer") {
    t.Field("HintReady", &HintDrawer::HintReady).Field("HintPoints", &HintDrawer::HintPoints);
}

HintDrawer* LevelHinter::FirstReadyLine() const {
    for (const auto& d : HintDrawerPerRope)
        if (d && d->HintReady) return d.Get();
    for (HintDrawer* d : GameObject().GetComponentsInChildren<HintDrawer>(true))
        if (d->HintReady) return d;
    return nullptr;
}

void HintDrawer::SetUpDrawer() {
    LevelHinter* hinter = GameObject().GetComponentInParent<LevelHinter>();
    lh = hinter;
    if (!hinter) return;
    auto& list = hinter->HintDrawerPerRope;
    if (std::find_if(list.begin(), list.end(), [&](const Ref<HintDrawer>& r) { return r.Get() == this; }) ==
        list.end())
        list.push_back(this);
}

}  // namespace rc
