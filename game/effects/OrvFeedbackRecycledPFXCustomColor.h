#pragma once
#include "game/effects/ColorsManager.h"
#include "game/effects/RecycledSpawnFeedback.h"

namespace rc {

class Orv_ParticleSystem;

/// After its spawn delay takes a particle effect from the object pool, places it, recolours it to
/// a palette colour and gives it back after its despawn time. The colour is the one handed over
/// last (the effects hub hands over each ball's), read when the effect spawns; until one is handed
/// over the feedback picks its own with Method.
class OrvFeedbackRecycledPFXCustomColor : public RecycledSpawnFeedback {
    RC_COMPONENT(OrvFeedbackRecycledPFXCustomColor)
public:
    Ref<ColorsManager> colorsManager;  ///< empty: the scene's palette, filled at the first spawn
    ColorsManager::Methods Method = ColorsManager::Methods::Sequential;
    bool AlwaysNewMaterial = false;
    bool customColorSet = false;
    int CurrentIndex = 0;
    Ref<Orv_ParticleSystem> SpawnedObject;
    int ColorToSet = 0;

    OrvFeedbackRecycledPFXCustomColor() { PositionMode = PositionModes::Script; }

    /// Hand over a colour id; an id the scene's palette does not have is logged and ignored.
    void SetCustomColor(int Color);
    /// Hand over the palette's next pick instead of a fixed id (counts from 0, looping).
    void SetCustomColor(ColorsManager::Methods Method, int _currentIndex, bool AlwaysNewMaterial,
                        bool LoopSequence);
    /// The colour id for the next spawn.
    int GetValidColor();

protected:
    Routine InstantiateParticleSystem(glm::vec3 FeedbackPos) override;
};

}  // namespace rc
