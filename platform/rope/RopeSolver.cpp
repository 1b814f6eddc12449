/*
 * Brings the simulation world up to date with the scene before each step and tracks the actors and
 * attachments that take part. BeginStep passes on gravity and damping, then syncs actors,
 * attachments and colliders before it opens the step of world_. The sub-steps and EndStep must
 * follow, either through Step or from an outside caller. The member lists hold plain pointers, so
 * members are told through Detached when the solver goes away.
 */
#include "platform/rope/RopeSolver.h"

#include <algorithm>
#include <cstddef>

#include "platform/physics/PhysicsSystem.h"
#include "platform/rope/LineActor.h"
#include "platform/rope/ParticleAttachment.h"
#include "platform/rope/RopeCollider.h"
#include "platform/rope/RopeColliderSet.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeSolver, "RopeSolver") {
    t.Field("Damping", &RopeSolver::Damping);
}

RopeSolver::~RopeSolver() {
    OnDestroy();
}

// Clearing the lists makes a second run harmless: the destructor calls this again and then finds
// nothing to detach.
void RopeSolver::OnDestroy() {
    // Members outlive the solver only as detached components.
    for (LineActor* a : actors_) a->Detached();
    for (ParticleAttachment* a : attachments_) a->Detached();
    actors_.clear();
    attachments_.clear();
}

void RopeSolver::AddActor(LineActor* actor) {
    if (std::find(actors_.begin(), actors_.end(), actor) == actors_.end()) actors_.push_back(actor);
}

void RopeSolver::ForgetActor(LineActor* actor) {
    actors_.erase(std::remove(actors_.begin(), actors_.end(), actor), actors_.end());
}

void RopeSolver::AddAttachment(ParticleAttachment* attachment) {
    if (std::find(attachments_.begin(), attachments_.end(), attachment) == attachments_.end())
        attachments_.push_back(attachment);
}

void RopeSolver::ForgetAttachment(ParticleAttachment* attachment) {
    attachments_.erase(std::remove(attachments_.begin(), attachments_.end(), attachment), attachments_.end());
}

void RopeSolver::RemoveActor(LineActor* actor) {
    // An actor of another solver is left alone, because its id belongs to a different world.
    if (!actor || actor->GetSolver() != this) return;
    world_.DestroyActor(actor->Id());
    ForgetActor(actor);
    actor->Detached();
}

// Works by mark and sweep: entries start unseen, those matched to an active collider with a handle
// are marked, and the rest are removed from the world.
void RopeSolver::SyncColliders() {
    for (ColliderEntry& e : colliders_) e.seen = false;
    const RopeColliderSet* set = GetScene().System<RopeColliderSet>();
    const size_t count = set ? set->All().size() : 0;
    // The entries keep the set's order from step to step, so the one after the last match is
    // tried before searching them all.
    size_t next = 0;
    for (size_t k = 0; k < count; ++k) {
        RopeCollider* rc = set->All()[k];
        if (!rc->IsActiveAndEnabled()) continue;
        PhysicsCollider* handle = rc->Handle();
        if (!handle) continue;
        // Both pointers must match, so a component whose handle changed gets a new entry and its
        // old one is swept below.
        auto same = [&](const ColliderEntry& e) { return e.component == rc && e.handle == handle; };
        auto it = next < colliders_.size() && same(colliders_[next])
                      ? colliders_.begin() + static_cast<std::ptrdiff_t>(next)
                      : std::find_if(colliders_.begin(), colliders_.end(), same);
        if (it == colliders_.end()) {
            colliders_.push_back({rc, handle, world_.AddCollider(handle, rc->Filter), true});
            next = colliders_.size();
        } else {
            it->seen = true;
            world_.SetColliderFilter(it->id, rc->Filter);
            next = static_cast<size_t>(it - colliders_.begin()) + 1;
        }
    }
    for (size_t i = 0; i < colliders_.size();) {
        if (colliders_[i].seen) {
            ++i;
            continue;
        }
        world_.RemoveCollider(colliders_[i].id);
        // The last entry fills the gap, and i stays put so that this entry is checked too:
        // removing B from A, B, C, D leaves A, D, C.
        colliders_[i] = colliders_.back();
        colliders_.pop_back();
    }
}

void RopeSolver::BeginStep(float dt, int substeps) {
    if (const PhysicsSystem* physics = GetScene().System<PhysicsSystem>())
        world_.SetGravity(const_cast<PhysicsSystem*>(physics)->World().Gravity());
    world_.SetDamping(Damping);
    for (LineActor* a : actors_) a->SyncSettings();
    // Attachments on the actors' objects join lazily (the scene's cast table answers the type
    // test without a dynamic_cast per component per step).
    CastCache& casts = GetScene().Casts();
    // The scan repeats at each step, which is harmless as AddAttachment skips those already
    // listed.
    for (LineActor* a : actors_)
        for (const auto& c : a->GameObject().Components())
            if (auto* pa = casts.As<ParticleAttachment>(c.get()); pa && !pa->IsDestroyed()) AddAttachment(pa);
    for (ParticleAttachment* a : attachments_) a->Sync(*this);
    SyncColliders();
    world_.BeginStep(dt, substeps);
}

void RopeSolver::Step(float dt, int substeps) {
    // At least one sub-step, which also keeps the division below off zero; dt = 0.02 with n = 4
    // gives four sub-steps of 0.005.
    const int n = substeps < 1 ? 1 : substeps;
    BeginStep(dt, n);
    for (int s = 0; s < n; ++s) Substep(dt / static_cast<float>(n));
    EndStep();
}

}  // namespace rc
