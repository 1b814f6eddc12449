#pragma once
#include <memory>
#include <optional>
#include <span>

#include "platform/rope/LineBlueprint.h"
#include "platform/rope/RopeTypes.h"
#include "platform/scene/Reflect.h"

namespace rc {

class RopeSolver;
class RopeWorld;

/// Base of the rod and rope actors: one simulated line on a scene object, belonging to the
/// solver among the object's ancestors. The particles are built from the assigned blueprint
/// (placed by the object's transform at that moment) and stay in the solver while the actor is
/// disabled; only an enabled actor on an active object is simulated and touches colliders.
/// Field changes are taken over at the next physics step, setters act at once.
class LineActor : public Component {
    RC_COMPONENT(LineActor)
public:
    bool SurfaceCollisions = true;  ///< colliders meet segment capsules (else particle spheres)
    bool SelfCollisions = false;    ///< the line's own particles push each other apart

    ~LineActor() override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Set surface collisions.
    void SetSurfaceCollisions(bool on);
    /// Set self collisions.
    void SetSelfCollisions(bool on);
    /// The solver this actor belongs to (null when none or removed from it).
    RopeSolver* GetSolver() const;
    /// The line's length along its rest path (0 without particles).
    float GetRestLength() const;
    /// Solver particle indices of the line, in order (empty when not in a solver).
    std::span<const int> GetSolverIndices() const;
    /// The structural element at a normalised position (0 = start, 1 = end): its first and
    /// second particle as solver indices; none without particles.
    std::optional<RopeElement> GetElementAt(float normalisedPosition) const;
    /// The assigned blueprint (null when none).
    const std::shared_ptr<const LineBlueprint>& GetBlueprintBase() const { return blueprint_; }
    /// The actor's handle in its solver's world (invalid when not in one).
    ActorId Id() const { return id_; }

    // Used by the solver.
    /// Push the fields to the solver's world.
    virtual void SyncSettings();
    /// The solver has removed this actor (or is going away).
    void Detached();

protected:
    virtual ActorKind Kind() const = 0;
    /// Assign a blueprint (or none) and rebuild the particles now.
    void AssignBlueprint(std::shared_ptr<const LineBlueprint> blueprint);
    /// Join the solver among the ancestors if not yet in one; true when in a solver.
    bool Connect();
    RopeWorld* World() const;

private:
    std::shared_ptr<const LineBlueprint> blueprint_;
    Ref<RopeSolver> solver_;
    ActorId id_;
    bool removed_ = false;  // taken out of its solver; does not join again
};

}  // namespace rc
