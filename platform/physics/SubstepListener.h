#pragma once

namespace rc {

/// Code that runs inside the physics step after every Bullet sub-step (the rope solver), so
/// that its coupling with the rigid bodies lags at most one sub-step.
class SubstepListener {
public:
    virtual ~SubstepListener() = default;
    /// Called after each Bullet sub-step of length h. Bodies may be read and given impulses here;
    /// bodies and colliders must not be created or destroyed.
    virtual void OnSubstep(float h) = 0;
};

}  // namespace rc
