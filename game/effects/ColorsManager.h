#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

class Material;
class Orv_ParticleSystem;
class Random;
class Scene;

/// The ball palette: two parallel lists, a material and a colour per colour id. It picks colour
/// ids in sequence or at random and recolours particle-effect instances to an id.
///
/// One palette serves the scene. Callers without a reference reach it through cm(scene): the
/// palette makes itself known to its own scene when created (a scene-level lookup, so two engines
/// in one process never see each other's palette), and a later palette replaces an earlier one.
class ColorsManager : public Component {
    RC_COMPONENT(ColorsManager)
public:
    enum class Methods { Sequential = 0, Random = 1 };

    /// Material of colour id i at index i.
    std::vector<std::shared_ptr<const Material>> MaterialsList;
    /// Colour of colour id i at index i; its length is the palette's size.
    std::vector<glm::vec4> ColorsList;

    /// The scene's shared palette, or nullptr when it has none.
    static ColorsManager* cm(const Scene& scene);

    /// The next colour id after ReadyOnIndex, also written to _currentIndex. Sequential wraps to 0
    /// past the end when LoopSequence is on; Random draws uniformly, and with AlwaysNewMaterial
    /// draws again while it repeats ReadyOnIndex.
    int GetNextColor(Methods Method, int ReadyOnIndex, int& _currentIndex, bool AlwaysNewMaterial,
                     bool LoopSequence);
    /// The same pick on a palette of n colours with the given random numbers.
    static int NextColor(int n, Methods Method, int ReadyOnIndex, bool AlwaysNewMaterial, bool LoopSequence,
                         Random& rng);
    /// Recolour one effect instance: its MaterialsToChange systems take the palette material
    /// (renderer and trail), its ColorsToChange systems the palette colour for new particles.
    void ChangeColors(Orv_ParticleSystem* ps, int ColorID);
    /// Number of colours.
    int Size() const { return static_cast<int>(ColorsList.size()); }

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace rc

#include "platform/scene/EnumNames.h"
RC_ENUM_NAMES(rc::ColorsManager::Methods, {{"Sequential", rc::ColorsManager::Methods::Sequential},
                                           {"Random", rc::ColorsManager::Methods::Random}});
