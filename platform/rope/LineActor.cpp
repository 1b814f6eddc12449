/*
 * Ties a scene component to an actor in the RopeWorld of a RopeSolver found through its parents.
 * Connect creates that actor on the first call that finds a solver, whether from Awake, OnEnable
 * or AssignBlueprint. Until then the setters just store their values, which Connect later passes
 * on, and the queries return fallbacks.
 */
#include "platform/rope/LineActor.h"

#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(LineActor, "LineActor") {
    t.Field("SurfaceCollisions", &LineActor::SurfaceCollisions)
        .Field("SelfCollisions", &LineActor::SelfCollisions);
}

// After OnDestroy this does nothing, because Detached has already made GetSolver return null.
LineActor::~LineActor() {
    if (RopeSolver* s = GetSolver()) {
        s->World().DestroyActor(id_);
        s->ForgetActor(this);
    }
}

void LineActor::Awake() {
    Connect();
}

void LineActor::OnEnable() {
    if (Connect()) World()->SetEnabled(id_, true);
}

void LineActor::OnDisable() {
    if (RopeWorld* w = World()) w->SetEnabled(id_, false);
}

void LineActor::OnDestroy() {
    if (RopeSolver* s = GetSolver()) {
        s->World().DestroyActor(id_);
        s->ForgetActor(this);
    }
    Detached();
}

// Calling it again is harmless once connected. The id must be stored before SyncSettings, which
// reaches the world through GetSolver and so needs a live actor.
bool LineActor::Connect() {
    if (removed_) return false;
    if (GetSolver()) return true;
    RopeSolver* solver = GameObject().GetComponentInParent<RopeSolver>();
    if (!solver) return false;
    solver_ = solver;
    RopeWorld& w = solver->World();
    id_ = w.CreateActor(Kind());
    solver->AddActor(this);
    SyncSettings();
    w.SetEnabled(id_, IsActiveAndEnabled());
    if (blueprint_) w.SetBlueprint(id_, blueprint_, GetTransform().LocalToWorld());
    return true;
}

// The id is checked as well as the solver, so an actor destroyed in the world counts as
// unconnected.
RopeSolver* LineActor::GetSolver() const {
    RopeSolver* s = solver_.Get();
    return s && !removed_ && s->World().IsAlive(id_) ? s : nullptr;
}

RopeWorld* LineActor::World() const {
    RopeSolver* s = GetSolver();
    return s ? &s->World() : nullptr;
}

void LineActor::Detached() {
    id_ = ActorId{};
    solver_.Reset();
    // Makes later Connect calls fail, so a removed component does not create a second actor.
    removed_ = true;
}

void LineActor::AssignBlueprint(std::shared_ptr<const LineBlueprint> blueprint) {
    // Stored before connecting, so it is kept for a later Connect if no solver is found now.
    blueprint_ = std::move(blueprint);
    if (Connect()) World()->SetBlueprint(id_, blueprint_, GetTransform().LocalToWorld());
}

void LineActor::SetSurfaceCollisions(bool on) {
    SurfaceCollisions = on;
    if (RopeWorld* w = World()) w->SetSurfaceCollisions(id_, on);
}

void LineActor::SetSelfCollisions(bool on) {
    SelfCollisions = on;
    if (RopeWorld* w = World()) w->SetSelfCollisions(id_, on);
}

void LineActor::SyncSettings() {
    RopeWorld* w = World();
    if (!w) return;
    w->SetSurfaceCollisions(id_, SurfaceCollisions);
    w->SetSelfCollisions(id_, SelfCollisions);
}

float LineActor::GetRestLength() const {
    if (RopeWorld* w = World()) return w->GetRestLength(id_);
    // Before connection the length comes from the blueprint, or is 0 without one.
    return blueprint_ ? blueprint_->RestLength() : 0.0f;
}

std::span<const int> LineActor::GetSolverIndices() const {
    if (RopeWorld* w = World()) return w->GetSolverIndices(id_);
    return {};
}

std::optional<RopeElement> LineActor::GetElementAt(float normalisedPosition) const {
    if (RopeWorld* w = World()) return w->GetElementAt(id_, normalisedPosition);
    return std::nullopt;
}

}  // namespace rc
