/*
 * Steps rope solvers from inside the physics step by listening for its sub-steps. FixedUpdate sets
 * the sub-step count and retries the subscription if there is none. OnSubstep then opens the
 * solvers' step on the first call, advances them on each call and closes the step on the last.
 * index_ counts the calls within a step, and stepping_ holds the solvers gathered at its start.
 */
#include "platform/rope/RopeFixedUpdater.h"

#include <algorithm>

#include "platform/physics/PhysicsSystem.h"
#include "platform/rope/RopeSolver.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeFixedUpdater, "RopeFixedUpdater") {
    t.Field("Substeps", &RopeFixedUpdater::Substeps).Field("Solvers", &RopeFixedUpdater::Solvers);
}

RopeFixedUpdater::~RopeFixedUpdater() {
    Detach();
}

void RopeFixedUpdater::OnEnable() {
    PhysicsSystem* physics = GetScene().System<PhysicsSystem>();
    if (!physics || listeningTo_) return;
    listeningTo_ = &physics->World();
    listeningTo_->AddSubstepListener(this);
}

void RopeFixedUpdater::OnDisable() {
    Detach();
}

void RopeFixedUpdater::Detach() {
    // The physics system may already be gone (it is destroyed before the scene).
    PhysicsSystem* physics = GetScene().System<PhysicsSystem>();
    // The stored pointer is only compared, not followed, until the scene's current physics system
    // is known to own that world.
    if (listeningTo_ && physics && &physics->World() == listeningTo_)
        listeningTo_->RemoveSubstepListener(this);
    listeningTo_ = nullptr;
    if (index_ != 0) {
        // Leaving mid-step: close the step of the solvers begun so far.
        for (RopeSolver* s : stepping_) s->EndStep();
        index_ = 0;
    }
}

void RopeFixedUpdater::FixedUpdate() {
    if (!listeningTo_) OnEnable();
    // The physics step right after this hook runs with these sub-steps.
    if (PhysicsSystem* physics = GetScene().System<PhysicsSystem>())
        physics->SetSubsteps(std::max(1, Substeps));
}

void RopeFixedUpdater::CollectSolvers() {
    stepping_.clear();
    for (const Ref<RopeSolver>& r : Solvers)
        if (RopeSolver* s = r.Get(); s && s->IsActiveAndEnabled()) stepping_.push_back(s);
    // A non-empty list turns the search off even when its solvers are all disabled.
    if (!Solvers.empty()) return;
    const SceneObject* root = GameObject().Parent() ? GameObject().Parent() : &GameObject();
    for (RopeSolver* s : found_.Get(*root))
        if (s->IsActiveAndEnabled()) stepping_.push_back(s);
}

void RopeFixedUpdater::OnSubstep(float h) {
    if (index_ == 0) {
        const PhysicsSystem* physics = GetScene().System<PhysicsSystem>();
        // Read once per step, so a change midway cannot move the closing call; with h = 0.005 and
        // 4 sub-steps, BeginStep gets 0.02.
        substeps_ = physics ? physics->Substeps() : 1;
        CollectSolvers();
        for (RopeSolver* s : stepping_) s->BeginStep(h * static_cast<float>(substeps_), substeps_);
    }
    for (RopeSolver* s : stepping_) s->Substep(h);
    if (++index_ >= substeps_) {
        for (RopeSolver* s : stepping_) s->EndStep();
        index_ = 0;
    }
}

}  // namespace rc
