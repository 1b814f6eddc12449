#pragma once
#include "platform/rope/LineActor.h"
#include "platform/rope/RodBlueprint.h"

namespace rc {

/// A simulated rod: keeps the shape it was drawn in (with keep-initial-shape on its blueprint).
class RodActor : public LineActor {
    RC_COMPONENT(RodActor)
public:
    /// Assign a rod blueprint (or none): the particles are rebuilt at once.
    void SetBlueprint(std::shared_ptr<const RodBlueprint> blueprint);
    /// The assigned rod blueprint (null when none).
    std::shared_ptr<const RodBlueprint> GetBlueprint() const;

protected:
    ActorKind Kind() const override { return ActorKind::Rod; }
};

}  // namespace rc
