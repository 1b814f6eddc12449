#include "game/effects/ColorsManager.h"

#include "game/effects/Orv_ParticleSystem.h"
#include "platform/core/Random.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

namespace {
// The two lists go together: one material per colour, at least one of each.
void CheckPalette(const ComponentSpec& spec, ParseContext& ctx) {
    const auto* colors = spec.Find<std::vector<glm::vec4>>("ColorsList");
    const auto* materials = spec.Find<std::vector<std::shared_ptr<const Material>>>("MaterialsList");
    if (!colors || colors->empty()) ctx.Fail("a palette needs at least one colour in \"ColorsList\"");
    if (!materials || materials->size() != colors->size())
        ctx.Fail("\"MaterialsList\" needs one material per colour of \"ColorsList\"");
}
}  // namespace

RC_REGISTER(ColorsManager, "ColorsManager") {
    t.Field("MaterialsList", &ColorsManager::MaterialsList)
        .Field("ColorsList", &ColorsManager::ColorsList)
        .Check(&CheckPalette);
}

ColorsManager* ColorsManager::cm(const Scene& scene) {
    return scene.System<ColorsManager>();
}

void ColorsManager::Awake() {
    GetScene().Provide<ColorsManager>(this);
}

void ColorsManager::OnDestroy() {
    // Withdraw only ourselves: a later palette may have replaced us already.
    if (cm(GetScene()) == this) GetScene().Provide<ColorsManager>(nullptr);
}

int ColorsManager::NextColor(int n, Methods Method, int ReadyOnIndex, bool AlwaysNewMaterial,
                             bool LoopSequence, Random& rng) {
    if (Method == Methods::Sequential) {
        const int k = ReadyOnIndex + 1;
        if (k < n) return k;
        // The wrap goes to 0 whatever the overshoot; without looping the pick runs off the end.
        return LoopSequence ? 0 : n;
    }
    int k = rng.Range(0, n);
    // A palette of one colour cannot give a new one: take the repeat rather than loop for ever.
    if (AlwaysNewMaterial && n > 1)
        while (k == ReadyOnIndex) k = rng.Range(0, n);
    return k;
}

int ColorsManager::GetNextColor(Methods Method, int ReadyOnIndex, int& _currentIndex, bool AlwaysNewMaterial,
                                bool LoopSequence) {
    // Picks are looks: they draw from the effects' numbers, not from play's.
    Random* looks = GetScene().System<EffectsRandom>();
    _currentIndex = NextColor(Size(), Method, ReadyOnIndex, AlwaysNewMaterial, LoopSequence,
                              looks ? *looks : Require<Random>());
    return _currentIndex;
}

void ColorsManager::ChangeColors(Orv_ParticleSystem* ps, int ColorID) {
    if (!ps || ps->IsDestroyed()) return;
    if (ColorID < 0) return;
    const auto id = static_cast<size_t>(ColorID);
    if (id < MaterialsList.size())
        for (const Ref<ParticleSystem>& r : ps->MaterialsToChange)
            if (ParticleSystem* system = r.Get()) {
                system->SetMaterial(MaterialsList[id]);
                system->SetTrailMaterial(MaterialsList[id]);
            }
    if (id < ColorsList.size())
        for (const Ref<ParticleSystem>& r : ps->ColorsToChange)
            if (ParticleSystem* system = r.Get()) system->SetStartColor(ColorsList[id]);
}

}  // namespace rc
