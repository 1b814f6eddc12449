#include <gtest/gtest.h>

#include <cmath>

#include "game/effects/ShaderLiquidWobble.h"
#include "platform/app/Engine.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameTestContext.h"

namespace rc::test {
namespace {

class LiquidWobble : public ::testing::Test {
protected:
    LiquidWobble() : engine(EngineOptions{}) {}
    ShaderLiquidWobble* Make(glm::vec3 pos) {
        SceneObject* o = engine.GetScene().CreateObject("Liquid");
        o->GetTransform().SetPosition(pos);
        mr = o->AddComponent<MeshRenderer>();
        return o->AddComponent<ShaderLiquidWobble>();
    }
    void Frame(float dt = 1.0f / 60.0f) { engine.Frame(dt); }
    float X() { return mr->GetMaterial().GetFloat("_WobbleX", -99.0f); }
    Engine engine;
    MeshRenderer* mr = nullptr;
};

TEST_F(LiquidWobble, AtRestAtTheOriginStaysFlat) {
    auto* w = Make({0, 0, 0});
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(w->wobbleAmountX, 0.0f);
    EXPECT_EQ(w->wobbleAmountZ, 0.0f);
    EXPECT_EQ(X(), 0.0f);
}

TEST_F(LiquidWobble, AwayFromTheOriginKicksOnceThenDecays) {
    auto* w = Make({5, 0, 3});
    Frame();
    // The whole distance from the origin is one frame's movement, against it, cut to the limit.
    EXPECT_FLOAT_EQ(w->wobbleAmountToAddX, -0.03f);
    EXPECT_FLOAT_EQ(w->wobbleAmountToAddZ, -0.03f);
    float prev = std::abs(w->wobbleAmountToAddX);
    for (int i = 0; i < 60; ++i) {
        Frame();
        EXPECT_LT(std::abs(w->wobbleAmountToAddX), prev);
        prev = std::abs(w->wobbleAmountToAddX);
        EXPECT_LE(std::abs(w->wobbleAmountX), prev + 1e-6f);
    }
    EXPECT_NEAR(X(), w->wobbleAmountX, 1e-7f);
}

TEST_F(LiquidWobble, SteadySlideAlongXTiltsOnlyX) {
    auto* w = Make({0, 0, 0});
    Frame();
    for (int i = 0; i < 300; ++i) {
        w->GetTransform().SetPosition({0.05f * (i + 1), 0, 0});
        const float before = w->wobbleAmountToAddX;
        Frame();
        EXPECT_LE(std::abs(w->wobbleAmountToAddX - before), 0.03f + 1e-6f);
    }
    EXPECT_EQ(w->wobbleAmountToAddZ, 0.0f);
    EXPECT_NE(w->wobbleAmountToAddX, 0.0f);
}

TEST_F(LiquidWobble, AZeroDeltaFrameDoesNotDivideByZero) {
    auto* w = Make({1, 0, 0});
    Frame(0.0f);
    EXPECT_TRUE(std::isfinite(w->velocity.x));
    EXPECT_TRUE(std::isfinite(w->wobbleAmountToAddX));
}

TEST_F(LiquidWobble, LongFrameEmptiesTheEnvelopeBeforeAddingMovement) {
    auto* w = Make({5, 0, 0});
    Frame();
    w->Recovery = 10.0f;
    Frame(0.2f);  // dt * Recovery >= 1; unmoved, so nothing is added back
    EXPECT_EQ(w->wobbleAmountToAddX, 0.0f);
}

// Something falling in kicks the surface as the vessel moving the other way would: toward the
// side it moves to, by its speed times MaxWobble, never more than MaxWobble at once.
TEST_F(LiquidWobble, StirKicksTowardTheFallingThingsSideWithinTheLimit) {
    struct Case {
        glm::vec3 velocity;
        float x, z;
    } cases[] = {
        {{0.5f, -3.0f, 0.0f}, 0.015f, 0.0f},
        {{-0.5f, -3.0f, 0.0f}, -0.015f, 0.0f},
        {{6.0f, -3.0f, -2.0f}, 0.03f, -0.03f},
        {{0.0f, -9.0f, 0.0f}, 0.0f, 0.0f},  // straight down: no tilt
    };
    for (const Case& c : cases) {
        ShaderLiquidWobble w;
        w.Stir(c.velocity);
        EXPECT_FLOAT_EQ(w.wobbleAmountToAddX, c.x) << c.velocity.x;
        EXPECT_FLOAT_EQ(w.wobbleAmountToAddZ, c.z) << c.velocity.x;
    }
}

}  // namespace
}  // namespace rc::test
