/*
 * Spawns a pooled particle effect and recolours it to a palette colour id. The id is either handed
 * over beforehand through SetCustomColor or picked from the palette at spawn time by
 * GetValidColor. ColorToSet is one slot shared by all plays, so a spawn that waits out a delay
 * uses whatever id was set last.
 */
#include "game/effects/OrvFeedbackRecycledPFXCustomColor.h"

#include "game/effects/Orv_ParticleSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(OrvFeedbackRecycledPFXCustomColor, "OrvFeedbackRecycledPFXCustomColor") {
    t.Inherit<RecycledSpawnFeedback>()
        .Field("colorsManager", &OrvFeedbackRecycledPFXCustomColor::colorsManager)
        .Field("Method", &OrvFeedbackRecycledPFXCustomColor::Method)
        .Field("AlwaysNewMaterial", &OrvFeedbackRecycledPFXCustomColor::AlwaysNewMaterial)
        .Field("customColorSet", &OrvFeedbackRecycledPFXCustomColor::customColorSet)
        .Field("CurrentIndex", &OrvFeedbackRecycledPFXCustomColor::CurrentIndex)
        .Field("SpawnedObject", &OrvFeedbackRecycledPFXCustomColor::SpawnedObject)
        .Field("ColorToSet", &OrvFeedbackRecycledPFXCustomColor::ColorToSet);
}

void OrvFeedbackRecycledPFXCustomColor::SetCustomColor(int Color) {
    const ColorsManager* palette = ColorsManager::cm(GetScene());
    const int n = palette ? palette->Size() : 0;
    // A refused id leaves the previous colour in force. A palette of 4 takes 0 to 3, and without a
    // palette every id is refused.
    if (Color < 0 || Color >= n) {
        GetLog().Warning("Set color does not exist in color manager");
        return;
    }
    ColorToSet = Color;
    customColorSet = true;
}

void OrvFeedbackRecycledPFXCustomColor::SetCustomColor(ColorsManager::Methods method, int, bool alwaysNew,
                                                       bool) {
    customColorSet = true;
    if (!colorsManager) colorsManager = ColorsManager::cm(GetScene());
    ColorsManager* palette = colorsManager.Get();
    if (!palette) return;
    int ignored = 0;
    // The index goes to a throwaway, so CurrentIndex keeps following only the picks of
    // GetValidColor.
    ColorToSet = palette->GetNextColor(method, 0, ignored, alwaysNew, true);
}

// The -1 for a missing palette is an id that ChangeColors ignores.
int OrvFeedbackRecycledPFXCustomColor::GetValidColor() {
    ColorsManager* palette = colorsManager.Get();
    if (!palette) return -1;
    if (!customColorSet)
        return palette->GetNextColor(Method, CurrentIndex, CurrentIndex, AlwaysNewMaterial, true);
    const ColorsManager* shared = ColorsManager::cm(GetScene());
    const int n = shared ? shared->Size() : 0;
    // The id was checked when set, but the palette may have been replaced since: 5 fits a palette
    // of 6 but not one of 4, where a random pick stands in.
    if (ColorToSet < n) return ColorToSet;
    GetLog().Warning("Color to set does not exist in color manager");
    return palette->GetNextColor(ColorsManager::Methods::Random, CurrentIndex, CurrentIndex, false, true);
}

Routine OrvFeedbackRecycledPFXCustomColor::InstantiateParticleSystem(glm::vec3 FeedbackPos) {
    // No delay spawns at once, inside the play: the colour handed over for this play is still the
    // one read, however many balls come in the same frame.
    if (SpawnDelay > 0.0f) co_await WaitSeconds{SpawnDelay};
    SceneObject* instance = SpawnFromPool();
    if (!instance) co_return;
    // If the instance lacks this component, ChangeColors returns early, but the object is still
    // placed and despawned.
    SpawnedObject = instance->GetComponent<Orv_ParticleSystem>();
    PositionParticleSystem(*instance, FeedbackPos);
    // Looked up at spawn time, so a palette created after this feedback is still found.
    if (!colorsManager) colorsManager = ColorsManager::cm(GetScene());
    if (ColorsManager* palette = colorsManager.Get())
        palette->ChangeColors(SpawnedObject.Get(), GetValidColor());
    DespawnLater(*instance);
}

}  // namespace rc
