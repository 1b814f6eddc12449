#pragma once
#include <cstdint>
#include <vector>

#include "platform/physics/PhysicsTypes.h"

class btDispatcher;

namespace rc {

/// Finds trigger and collision entries by reading Bullet's contact manifolds after each
/// sub-step and comparing the touching collider pairs of a step with those of the step before.
/// A pair starts touching on a real contact (overlap, or an impulse the solver applied) and
/// stays touching while Bullet keeps any contact point for it, so resting contacts that jitter
/// do not enter again.
class ContactTracker {
public:
    /// Start collecting a new step.
    void BeginStep();
    /// Read the touching pairs after one Bullet sub-step.
    void CollectSubstep(btDispatcher& dispatcher);
    /// Append the pairs that started touching during this step, ordered by pair.
    void EndStep(std::vector<ContactEvent>& events);
    /// Forget a collider's pairs (it is going away or being disabled) and null it in events.
    void Forget(const PhysicsCollider& collider, std::vector<ContactEvent>& events);

private:
    struct Touch {
        uint64_t key;
        ContactEvent event;
    };
    bool WasTouching(uint64_t key) const;

    std::vector<Touch> current_;
    std::vector<uint64_t> previous_;  // sorted
    std::vector<uint64_t> scratch_;
};

}  // namespace rc
