#pragma once
#include "platform/scene/Reflect.h"

namespace rc {

/// Slow motion for looking at a round closely: a quarter of the game speed, or back to normal.
/// The round controller sets the speed again at its next state change. The slow-motion debugging
/// key flips it too.
class SlowmoToggler : public Component {
    RC_COMPONENT(SlowmoToggler)
public:
    /// Game speed while slowed down.
    static constexpr float kSlowScale = 0.25f;

    /// Set the game speed to a quarter when on, to normal when off.
    void Slowmo(bool slowmo);
    /// Slow down when at normal speed or faster, else back to normal (the "Slowmo" operation
    /// that UI controls and scripted input bind to).
    void ToggleSlowmo();

    void Update() override;
};

}  // namespace rc
