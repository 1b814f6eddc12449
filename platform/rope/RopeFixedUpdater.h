#pragma once
#include <vector>

#include "platform/physics/SubstepListener.h"
#include "platform/scene/CachedSearch.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RopeSolver;
class PhysicsWorld;

/// The rope simulation's fixed-step updater: advances its solvers inside every physics step,
/// one solver sub-step after each rigid-body sub-step, so the coupling lags at most one
/// sub-step. It sets the physics system's sub-steps per step to its own count; a change takes
/// effect from the next physics step. Without listed solvers it drives every solver below its
/// parent object (or below itself when it is a root).
class RopeFixedUpdater : public Component, public SubstepListener {
    RC_COMPONENT(RopeFixedUpdater)
public:
    int Substeps = 4;                      ///< sub-steps per physics step (at least 1)
    std::vector<Ref<RopeSolver>> Solvers;  ///< solvers to advance (empty: found below the parent)

    ~RopeFixedUpdater() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    /// Set the sub-steps per physics step (from the next physics step on).
    void SetSubsteps(int substeps) { Substeps = substeps; }
    /// Sub-steps per physics step.
    int GetSubsteps() const { return Substeps; }
    void OnSubstep(float h) override;

private:
    void Detach();
    void CollectSolvers();

    PhysicsWorld* listeningTo_ = nullptr;
    std::vector<RopeSolver*> stepping_;
    CachedSearch<RopeSolver> found_;  // the solvers below the parent, walked again on changes
    int substeps_ = 1;
    int index_ = 0;
};

}  // namespace rc
