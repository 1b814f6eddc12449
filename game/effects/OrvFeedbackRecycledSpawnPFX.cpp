#include "game/effects/OrvFeedbackRecycledSpawnPFX.h"

#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(OrvFeedbackRecycledSpawnPFX, "OrvFeedbackRecycledSpawnPFX") {
    t.Inherit<RecycledSpawnFeedback>().Field("SpawnedObject", &OrvFeedbackRecycledSpawnPFX::SpawnedObject);
}

Routine OrvFeedbackRecycledSpawnPFX::InstantiateParticleSystem(glm::vec3 FeedbackPos) {
    // No delay spawns at once, inside the play: the colour handed over for this play is still the
    // one read, however many balls come in the same frame.
    if (SpawnDelay > 0.0f) co_await WaitSeconds{SpawnDelay};
    SceneObject* instance = SpawnFromPool();
    if (!instance) co_return;
    SpawnedObject = instance;
    // The despawn is asked for before the placement.
    DespawnLater(*instance);
    PositionParticleSystem(*instance, FeedbackPos);
}

}  // namespace rc
