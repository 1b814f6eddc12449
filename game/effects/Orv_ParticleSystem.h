#pragma once
#include <vector>

#include "platform/scene/Reflect.h"

namespace rc {

class ParticleSystem;

/// Sits on the root of a particle-effect template and says which of its particle systems the
/// palette recolours: MaterialsToChange take the palette material, ColorsToChange the palette
/// colour. The secondary lists are kept for the designer; recolouring leaves them alone.
class Orv_ParticleSystem : public Component {
    RC_COMPONENT(Orv_ParticleSystem)
public:
    std::vector<Ref<ParticleSystem>> MaterialsToChange;
    std::vector<Ref<ParticleSystem>> SecondaryMaterialsToChange;
    std::vector<Ref<ParticleSystem>> ColorsToChange;
    std::vector<Ref<ParticleSystem>> SecondaryColorsToChange;
};

}  // namespace rc
