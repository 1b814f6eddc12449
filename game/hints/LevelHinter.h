#pragma once
#include <vector>

#include "platform/core/AnimationCurve.h"
#include "platform/scene/Reflect.h"

namespace rc {

class HintDrawer;

/// The level's prepared solution strokes: the hint lines below it, in play order.
/// Playback with the hand pointer comes with the hint feature; the lines are level data now.
class LevelHinter : public Component {
    RC_COMPONENT(LevelHinter)
public:
    bool m_HintBeingShown = false;
    bool StopHint = false;
    float PerPointDuration = 0.1f;
    Ref<SceneObject> HandPointer;
    Ref<SceneObject> DarknessTint;
    std::vector<Ref<HintDrawer>> HintDrawerPerRope;
    AnimationCurve SpeedCurve = AnimationCurve::Constant(1.0f);
    float PerRopeDuration = 1.0f;

    /// The first ready line (listed or below this object), or nullptr.
    HintDrawer* FirstReadyLine() const;

    void Awake() override { StopHint = true; }
};

/// One prepared hint line: its point objects in drawing order.
class HintDrawer : public Component {
    RC_COMPONENT(HintDrawer)
public:
    Ref<LevelHinter> lh;
    bool HintReady = false;
    std::vector<Ref<SceneObject>> HintPoints;

    /// Find the hinter above and append this line to its list when missing.
    void SetUpDrawer();
    void Start() override { SetUpDrawer(); }
};

}  // namespace rc
