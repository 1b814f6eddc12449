/*
 * Checks the colour palette, from its picking rules to how far apart the shipped colours look.
 * Small palettes built by EffectsFixture drive the tests of picking, recolouring and scene lookup,
 * while the data tests parse JSON or load assets by name. A palette id indexes materials and
 * colours alike, so the two lists have to agree. The shipped colours go through Simulate and then
 * Lab, which turns differences in colour vision into distances that a threshold can judge. The
 * closing test covers RainbowColorsSO, which returns a material instead of an id and wraps
 * differently.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "EffectsFixture.h"
#include "game/effects/Orv_ParticleSystem.h"
#include "game/effects/RainbowColorsSO.h"
#include "platform/render/Camera.h"
#include "platform/render/MaterialAsset.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/DataError.h"
#include "platform/scene/Template.h"

namespace rc::test {
namespace {

using Methods = ColorsManager::Methods;

// Each pick passed back as the next ReadyOnIndex, as the feedbacks do with one variable.
std::vector<int> Chain(ColorsManager& cm, Methods method, int from, int picks, bool alwaysNew) {
    // The same variable is both current index and output, so GetNextColor has to be done with its
    // input before it writes the result. The starting index is not recorded: from 0 with four
    // colours the list begins with 1.
    std::vector<int> out;
    int index = from;
    for (int i = 0; i < picks; ++i) out.push_back(cm.GetNextColor(method, index, index, alwaysNew, true));
    return out;
}

TEST(ColorsManagerPicks, SequentialRunsOnAndWrapsToZero) {
    struct Case {
        int colours, from;
        std::vector<int> picks;
    };
    // The candidate is from + 1, and anything past the end becomes 0 instead of being reduced
    // modulo the size: with four colours, 9 gives 10 and then 0, where a modulo would give 2.
    // Starting from -1 makes id 0 come up first.
    const Case cases[] = {
        {4, 0, {1, 2, 3, 0, 1}}, {4, -1, {0, 1}},
        {4, 3, {0, 1}},          {4, 9, {0, 1}},  // however far past the end, the wrap goes to 0
        {1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        EffectsFixture f(c.colours);
        EXPECT_EQ(Chain(*f.palette, Methods::Sequential, c.from, int(c.picks.size()), false), c.picks)
            << c.colours << " colours from " << c.from;
    }
    // The output is written too, so one variable tracks the position.
    EffectsFixture f(4);
    // No pick can be -7, so reading 2 afterwards proves that the output was written.
    int out = -7;
    EXPECT_EQ(f.palette->GetNextColor(Methods::Sequential, 1, out, false, true), 2);
    EXPECT_EQ(out, 2);
}

TEST(ColorsManagerPicks, RandomRepeatsUnlessAlwaysNew) {
    EffectsFixture f(2);
    // If both colours are equally likely, 40 picks without a neighbouring repeat have odds of
    // about 1 in 2^39, so chance alone will not fail this.
    std::vector<int> free = Chain(*f.palette, Methods::Random, 0, 40, false);
    EXPECT_NE(std::adjacent_find(free.begin(), free.end()), free.end())
        << "without AlwaysNewMaterial a pick may repeat";
    EXPECT_TRUE(std::all_of(free.begin(), free.end(), [](int k) { return k == 0 || k == 1; }));
    // With it on two colours alternate.
    std::vector<int> fresh = Chain(*f.palette, Methods::Random, 0, 20, true);
    // Ruling out the last of two colours leaves one choice, which makes the random method
    // predictable: from 0 the picks run 1, 0, 1, 0.
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(fresh[i], i % 2 == 0 ? 1 : 0) << i;
}

TEST(ColorsManagerRecolour, ChangesTheListedSystemsOnly) {
    EffectsFixture f(3);
    Scene& scene = f.GetScene();
    SceneObject* root = scene.CreateObject("Effect");
    auto system = [&](const char* name) {
        auto* ps = scene.CreateObject(name, root)->AddComponent<ParticleSystem>();
        // Nothing plays by itself, so Particles() further down holds just what the test emits and
        // the indices 0 and 1 are known.
        ps->PlayOnAwake = false;
        return ps;
    };
    ParticleSystem *byMaterial = system("m"), *byColour = system("c"), *second = system("s");
    auto* fx = root->AddComponent<Orv_ParticleSystem>();
    fx->MaterialsToChange = {byMaterial};
    fx->ColorsToChange = {byColour};
    // One system sits in both secondary lists, so a single object shows that ChangeColors touches
    // neither of them.
    fx->SecondaryMaterialsToChange = {second};
    fx->SecondaryColorsToChange = {second};

    f.palette->ChangeColors(fx, 2);
    EXPECT_EQ(byMaterial->GetMaterial(), f.palette->MaterialsList[2]);
    EXPECT_EQ(byMaterial->GetTrailMaterial(), f.palette->MaterialsList[2]);
    EXPECT_EQ(byMaterial->GetStartColor(), glm::vec4(1.0f)) << "a material system keeps its start colour";
    EXPECT_EQ(byColour->GetStartColor(), f.palette->ColorsList[2]);
    EXPECT_EQ(byColour->GetMaterial(), nullptr);
    EXPECT_EQ(second->GetMaterial(), nullptr);
    EXPECT_EQ(second->GetStartColor(), glm::vec4(1.0f));
    // Particles already out keep their colour; new ones take the new one.
    byColour->Emit(1);
    f.palette->ChangeColors(fx, 0);
    byColour->Emit(1);
    EXPECT_EQ(byColour->Particles()[0].color, f.palette->ColorsList[2]);
    EXPECT_EQ(byColour->Particles()[1].color, f.palette->ColorsList[0]);
    f.palette->ChangeColors(nullptr, 1);  // a missing instance is left alone
}

TEST(ColorsManagerLookup, EachSceneFindsItsOwnPaletteUntilItGoes) {
    // Two engines live side by side, so a lookup through one global palette would return the wrong
    // one for a scene.
    EffectsFixture a(3), b(5);
    EXPECT_EQ(ColorsManager::cm(a.GetScene()), a.palette);
    EXPECT_EQ(ColorsManager::cm(b.GetScene()), b.palette);
    // A later palette replaces the earlier one; destroying the earlier one then changes nothing.
    auto* later = a.GetScene().CreateObject("Later")->AddComponent<ColorsManager>();
    EXPECT_EQ(ColorsManager::cm(a.GetScene()), later);
    a.GetScene().Destroy(&a.palette->GameObject());
    // A frame runs between Destroy and the lookup, so the check holds whether the object goes at
    // once or at the end of the frame.
    a.Step();
    EXPECT_EQ(ColorsManager::cm(a.GetScene()), later);
    a.GetScene().Destroy(&later->GameObject());
    a.Step();
    EXPECT_EQ(ColorsManager::cm(a.GetScene()), nullptr);
}

TEST(ColorsManagerData, ListsMustMatchAndHoldAColour) {
    EffectsFixture f;
    // Wraps component JSON in a minimal root object. The asset store is passed along because
    // materials are given by name, so PaletteBlue has to exist for the valid case to load.
    auto load = [&](const char* components) {
        const auto doc = nlohmann::json::parse(std::string(R"({"root": {"name": "P", "components": [)") +
                                               components + "]}}");
        return Template::FromJson(doc, "test/palette", "test/palette.json", &f.engine->Assets());
    };
    EXPECT_NO_THROW(
        load(R"({"type": "ColorsManager", "MaterialsList": ["PaletteBlue"], "ColorsList": [[0, 0, 1, 1]]})"));
    EXPECT_THROW(load(R"({"type": "ColorsManager", "MaterialsList": [], "ColorsList": []})"), DataError);
    EXPECT_THROW(
        load(
            R"({"type": "ColorsManager", "MaterialsList": ["PaletteBlue"], "ColorsList": [[0, 0, 1, 1], [1, 0, 0, 1]]})"),
        DataError);
}

// --- The shipped palette reads apart for everyone ------------------------------------------

float Linear(float c) {
    // Decodes an sRGB channel to linear light, with a straight segment near black: 0.5 becomes
    // ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float Encode(float c) {
    // The simulation matrices can leave the displayable range. Pure green under the first
    // deficiency gives red 1.053 and blue -0.048, which are clamped to 1 and 0.
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
// Converts sRGB to CIELAB by way of linear light and XYZ. X and Z are divided by the white point
// while Y needs no division because its weights already sum to 1, so white comes out near (100, 0,
// 0). Lightness ends up in x, which the grey-scale check reads.
glm::vec3 Lab(glm::vec3 srgb) {
    const glm::vec3 l(Linear(srgb.r), Linear(srgb.g), Linear(srgb.b));
    const float x = (0.4124f * l.r + 0.3576f * l.g + 0.1805f * l.b) / 0.95047f;
    const float y = 0.2126f * l.r + 0.7152f * l.g + 0.0722f * l.b;
    const float z = (0.0193f * l.r + 0.1192f * l.g + 0.9505f * l.b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
    return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}
// Full-strength colour-vision deficiencies (Machado et al. 2009), applied to linear light.
glm::vec3 Simulate(glm::vec3 srgb, int kind) {
    // glm takes matrix values column by column, so the transpose lets the coefficients be written
    // row by row. The order has to match the vision names in the palette test, with the identity
    // at 0 for normal vision.
    static const glm::mat3 kinds[] = {
        glm::mat3(1.0f),
        glm::transpose(glm::mat3(0.152286f, 1.052583f, -0.204868f, 0.114503f, 0.786281f, 0.099216f,
                                 -0.003882f, -0.048116f, 1.051998f)),
        glm::transpose(glm::mat3(0.367322f, 0.860646f, -0.227968f, 0.280085f, 0.672501f, 0.047413f,
                                 -0.011820f, 0.042940f, 0.968881f)),
        glm::transpose(glm::mat3(1.255528f, -0.076749f, -0.178779f, -0.078411f, 0.930809f, 0.147602f,
                                 0.004733f, 0.691367f, 0.303900f)),
    };
    // Encoding again at the end gives Lab the sRGB input it expects, and lets normal vision take
    // the same path as the others.
    const glm::vec3 l = kinds[kind] * glm::vec3(Linear(srgb.r), Linear(srgb.g), Linear(srgb.b));
    return {Encode(l.r), Encode(l.g), Encode(l.b)};
}

TEST(ShippedPalette, SixOrMoreColoursThatStayApartForColourBlindPlayersAndAgainstTheScene) {
    EffectsFixture f;
    const auto tmpl = f.engine->Assets().GetTemplate("templates/Palette");
    SceneObject* o = f.GetScene().Instantiate(*tmpl);
    const ColorsManager* cm = o->GetComponent<ColorsManager>();
    ASSERT_NE(cm, nullptr);
    ASSERT_GE(cm->Size(), 6);
    // Stops here on unequal lists, because the loop below uses one id to index both.
    ASSERT_EQ(cm->MaterialsList.size(), cm->ColorsList.size());
    for (int i = 0; i < cm->Size(); ++i)
        EXPECT_EQ(cm->MaterialsList[size_t(i)]->Color(), cm->ColorsList[size_t(i)]) << "id " << i;

    // What a ball is seen against: the sky at the top, the cream at the bottom, the drawn rod.
    const Camera camera;
    ParseContext ctx("materials.json", &f.engine->Assets());
    const glm::vec3 scene[] = {glm::vec3(camera.BackgroundTop), glm::vec3(camera.BackgroundBottom),
                               glm::vec3(f.engine->Assets().Get<Material>("RodActive", ctx)->Color())};
    const char* vision[] = {"normal", "protan", "deutan", "tritan"};
    constexpr float kApart = 12.0f;  // CIELAB distance: clearly different at a glance
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < cm->Size(); ++i) {
            // Each pair is compared once per kind of vision, since j starts after i. Six colours
            // make 15 pairs, so 60 checks over the four kinds, plus 72 against the three scene
            // colours.
            const glm::vec3 a = Lab(Simulate(glm::vec3(cm->ColorsList[size_t(i)]), v));
            for (int j = i + 1; j < cm->Size(); ++j)
                EXPECT_GT(glm::distance(a, Lab(Simulate(glm::vec3(cm->ColorsList[size_t(j)]), v))), kApart)
                    << "ids " << i << " and " << j << " in " << vision[v] << " vision";
            for (const glm::vec3& back : scene)
                EXPECT_GT(glm::distance(a, Lab(Simulate(back, v))), kApart)
                    << "id " << i << " against the scene in " << vision[v] << " vision";
        }
    // Lightness alone tells several apart (grey-scale screens, low light).
    std::set<int> lightness;
    // Lightness is cut into bands ten wide: 53 and 58 share band 5, while 61 opens band 6. The set
    // keeps one entry per occupied band.
    for (const glm::vec4& c : cm->ColorsList) lightness.insert(int(Lab(glm::vec3(c)).x / 10.0f));
    EXPECT_GE(lightness.size(), 4u);
}

}  // namespace
}  // namespace rc::test

namespace rc::test {
namespace {

TEST(RainbowColors, SequentialWrapsBySubtractingTheLengthAndRandomAvoidsRepeats) {
    EffectsFixture f;
    ParseContext ctx("test", &f.engine->Assets());
    const auto rainbow = f.engine->Assets().Get<RainbowColorsSO>("palettes/Rainbow", ctx);
    const int n = int(rainbow->MaterialsList.size());
    // Two materials are the least that allow an entry at index 1 and a random pick that differs
    // from the last.
    ASSERT_GE(n, 2);
    using M = RainbowColorsSO::getColorMethods;
    // The caller supplies the generator, and its fixed seed makes the random picks below
    // repeatable.
    Random rng(3);
    EXPECT_EQ(rainbow->GetNextColor(M::Sequential, 0, false, rng), rainbow->MaterialsList[1]);
    EXPECT_EQ(rainbow->GetNextColor(M::Sequential, n - 1, false, rng), rainbow->MaterialsList[0]);
    // From n the pick is the material at 1, where the palette would give id 0.
    EXPECT_EQ(rainbow->GetNextColor(M::Sequential, n, false, rng), rainbow->MaterialsList[1]);
    int index = 0;
    for (int i = 0; i < 30; ++i) {
        const auto m = rainbow->GetNextColor(M::Random, index, true, rng);
        // The asset returns a material, so its index is searched for. A material outside the list
        // gives n, which the assertion stops before it is used as the next index.
        const int k = int(std::find(rainbow->MaterialsList.begin(), rainbow->MaterialsList.end(), m) -
                          rainbow->MaterialsList.begin());
        ASSERT_LT(k, n);
        EXPECT_NE(k, index);
        index = k;
    }
    // A broken file names itself.
    EXPECT_THROW(f.engine->Assets().Get<RainbowColorsSO>("palettes/Missing", ctx), DataError);
}

}  // namespace
}  // namespace rc::test
