#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class LevelHinter;
class LineRenderer;

/// One prepared hint line: its point objects in drawing order, hidden until the hand reveals them.
class HintDrawer : public Component {
    RC_COMPONENT(HintDrawer)
public:
    Ref<LevelHinter> lh;
    bool HintReady = false;
    std::vector<Ref<SceneObject>> HintPoints;
    Ref<LineRenderer> lr;  ///< the line's path renderer (optional)

    /// Find the hinter on this object or above it and append this line to its list when missing.
    void SetUpDrawer();
    /// Empty the path renderer so the drawn path vanishes.
    void HidePath();
    /// Hide the points one per frame, in drawing order.
    void HideAllPoints();

    void Start() override { SetUpDrawer(); }

private:
    Routine HidePointsCo();
};

}  // namespace rc
