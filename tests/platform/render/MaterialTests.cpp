/*
 * Checks Material as a value: a float table of fixed capacity that is read by name or by key,
 * copies that share no state with their source, and the two-way mapping between shader names and
 * kinds.
 */
#include <gtest/gtest.h>

#include "platform/render/Material.h"

namespace rc {
namespace {

TEST(Material, FloatPropertiesByName) {
    Material m("liquid", ShaderKind::Liquid, {0.2f, 0.5f, 1, 1});
    EXPECT_FALSE(m.HasFloat("_WobbleX"));
    EXPECT_EQ(m.GetFloat("_WobbleX", -1.0f), -1.0f);
    EXPECT_TRUE(m.SetFloat("_WobbleX", 0.25f));
    EXPECT_TRUE(m.SetFloat("_WobbleZ", -0.5f));
    EXPECT_TRUE(m.SetFloat("_WobbleX", 0.75f));
    // Three writes but two names: the second write to _WobbleX overwrites its entry and takes no
    // new slot.
    EXPECT_EQ(m.FloatCount(), 2);
    EXPECT_EQ(m.GetFloat("_WobbleX"), 0.75f);
    EXPECT_EQ(m.GetFloat("_WobbleZ"), -0.5f);
    EXPECT_EQ(m.FindKey(Material::Key("_WobbleZ")), -0.5f);
    // The table is fixed: a new name past the capacity is refused, existing ones still change.
    for (int i = 2; i < Material::kMaxProperties; ++i)
        EXPECT_TRUE(m.SetFloat("_P" + std::to_string(i), float(i)));
    // The two wobble names and _P2 up to the last loop index fill exactly kMaxProperties slots.
    EXPECT_FALSE(m.SetFloat("_OneTooMany", 1.0f));
    EXPECT_FALSE(m.HasFloat("_OneTooMany"));
    EXPECT_TRUE(m.SetFloat("_WobbleX", 0.0f));
}

TEST(Material, CopiesAreIndependent) {
    Material shared("ball_red", ShaderKind::Lit, {1, 0, 0, 1});
    shared.SetFloat("_WobbleX", 1.0f);
    Material own = shared;
    own.SetFloat("_WobbleX", 2.0f);
    own.SetColor({0, 1, 0, 1});
    own.SetTexture("ui/star");
    EXPECT_EQ(shared.GetFloat("_WobbleX"), 1.0f);
    EXPECT_EQ(shared.Color(), glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(shared.Texture().empty());
    EXPECT_EQ(own.Id(), "ball_red");
}

TEST(Material, ShaderNamesAndDefaultBlending) {
    for (const char* name : {"lit", "unlit", "liquid", "ui", "particle", "line"}) {
        const auto kind = Material::ParseShader(name);
        ASSERT_TRUE(kind) << name;
        EXPECT_STREQ(Material::ShaderName(*kind), name);
    }
    // Matching is case-sensitive, and an unknown name gives a result that tests false, not a
    // default kind.
    EXPECT_FALSE(Material::ParseShader("Lit"));
    EXPECT_FALSE(Material("a", ShaderKind::Lit).Transparent());
    EXPECT_TRUE(Material("a", ShaderKind::Particle).Transparent());
    EXPECT_TRUE(Material("a", ShaderKind::Ui).Transparent());
}

}  // namespace
}  // namespace rc
