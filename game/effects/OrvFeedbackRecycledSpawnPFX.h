#pragma once
#include "game/effects/RecycledSpawnFeedback.h"

namespace rc {

/// After its spawn delay takes an instance of any template from the object pool, gives it back
/// after its despawn time and places it (at its own object unless told otherwise).
class OrvFeedbackRecycledSpawnPFX : public RecycledSpawnFeedback {
    RC_COMPONENT(OrvFeedbackRecycledSpawnPFX)
public:
    Ref<SceneObject> SpawnedObject;

    OrvFeedbackRecycledSpawnPFX() { PositionMode = PositionModes::FeedbackPosition; }

protected:
    Routine InstantiateParticleSystem(glm::vec3 FeedbackPos) override;
};

}  // namespace rc
