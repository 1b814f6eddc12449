/*
 * Registers the rod actor with the base's fields and narrows the base's blueprint access to rod
 * blueprints.
 */
#include "platform/rope/RodActor.h"

#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(RodActor, "RodActor") {
    t.Inherit<LineActor>();
}

void RodActor::SetBlueprint(std::shared_ptr<const RodBlueprint> blueprint) {
    AssignBlueprint(std::move(blueprint));
}

std::shared_ptr<const RodBlueprint> RodActor::GetBlueprint() const {
    // The unchecked cast relies on SetBlueprint accepting rod blueprints only.
    return std::static_pointer_cast<const RodBlueprint>(GetBlueprintBase());
}

}  // namespace rc
