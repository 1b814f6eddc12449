/*
 * Registers the four particle-system lists as named fields so a template's data can fill them; the
 * component only holds references and runs no logic itself.
 */
#include "game/effects/Orv_ParticleSystem.h"

#include "platform/render/ParticleSystem.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Orv_ParticleSystem, "Orv_ParticleSystem") {
    t.Field("MaterialsToChange", &Orv_ParticleSystem::MaterialsToChange)
        .Field("SecondaryMaterialsToChange", &Orv_ParticleSystem::SecondaryMaterialsToChange)
        .Field("ColorsToChange", &Orv_ParticleSystem::ColorsToChange)
        .Field("SecondaryColorsToChange", &Orv_ParticleSystem::SecondaryColorsToChange);
}

}  // namespace rc
