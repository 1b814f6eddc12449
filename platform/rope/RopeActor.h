#pragma once
#include "platform/rope/LineActor.h"
#include "platform/rope/RopeBlueprint.h"

namespace rc {

/// A simulated rope: distance and bending constraints, optionally tearing.
class RopeActor : public LineActor {
    RC_COMPONENT(RopeActor)
public:
    float MaxBending = 0.04f;     ///< how far (world units) the middle of three particles may bend out freely
    bool TearingEnabled = false;  ///< segments under too much tension tear
    int TearRate = 1;             ///< at most this many segments tear per physics step (at least 1)
    float TearResistance = 1.0f;  ///< a segment tears above this many times the rope's weight

    /// Assign a rope blueprint (or none): the particles are rebuilt at once.
    void SetBlueprint(std::shared_ptr<const RopeBlueprint> blueprint);
    /// The assigned rope blueprint (null when none).
    std::shared_ptr<const RopeBlueprint> GetBlueprint() const;
    /// Set the maximum bending.
    void SetMaxBending(float distance);
    /// Switch tearing on or off.
    void SetTearingEnabled(bool on);
    /// Set the tear rate.
    void SetTearRate(int rate);
    /// Set the tear resistance multiplier.
    void SetTearResistance(float multiplier);
    /// Segments torn so far.
    int GetTornCount() const;

    void SyncSettings() override;

protected:
    ActorKind Kind() const override { return ActorKind::Rope; }
};

}  // namespace rc
