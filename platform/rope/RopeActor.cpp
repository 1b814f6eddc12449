/*
 * Keeps a rope's bending and tearing settings in the actor's own fields and copies them into the
 * solver's world under the actor's id, so a setter called while there is no solver still leaves
 * its value for a later sync.
 */
#include "platform/rope/RopeActor.h"

#include "platform/rope/RopeSolver.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RopeActor, "RopeActor") {
    t.Inherit<LineActor>()
        .Field("MaxBending", &RopeActor::MaxBending)
        .Field("TearingEnabled", &RopeActor::TearingEnabled)
        .Field("TearRate", &RopeActor::TearRate)
        .Field("TearResistance", &RopeActor::TearResistance);
}

void RopeActor::SetBlueprint(std::shared_ptr<const RopeBlueprint> blueprint) {
    AssignBlueprint(std::move(blueprint));
}

std::shared_ptr<const RopeBlueprint> RopeActor::GetBlueprint() const {
    // The unchecked cast relies on the base holding a rope blueprint, the only type SetBlueprint
    // accepts; null stays null.
    return std::static_pointer_cast<const RopeBlueprint>(GetBlueprintBase());
}

void RopeActor::SetMaxBending(float distance) {
    MaxBending = distance;
    SyncSettings();
}

void RopeActor::SetTearingEnabled(bool on) {
    TearingEnabled = on;
    SyncSettings();
}

void RopeActor::SetTearRate(int rate) {
    TearRate = rate;
    SyncSettings();
}

void RopeActor::SetTearResistance(float multiplier) {
    TearResistance = multiplier;
    SyncSettings();
}

int RopeActor::GetTornCount() const {
    const RopeSolver* s = GetSolver();
    // The count lives in the world, so without a solver this reads 0.
    return s ? s->World().GetTornCount(Id()) : 0;
}

// Sends all four rope values whichever one changed, after the base class has synced its own.
void RopeActor::SyncSettings() {
    LineActor::SyncSettings();
    RopeSolver* s = GetSolver();
    if (!s) return;
    RopeWorld& w = s->World();
    w.SetMaxBending(Id(), MaxBending);
    w.SetTearingEnabled(Id(), TearingEnabled);
    w.SetTearRate(Id(), TearRate);
    w.SetTearResistance(Id(), TearResistance);
}

}  // namespace rc
