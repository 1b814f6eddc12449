#include <gtest/gtest.h>

#include "platform/app/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "tests/render/GlTestContext.h"

namespace rc {
namespace {

// Particle systems through the engine's render system on the GL renderer: billboards and spheres land where
// the camera projects their emitters, in their colours, one draw call per look.
TEST(ParticleRender, BillboardsAndSpheresAppearAtTheirEmitters) {
    test::GlTestContext gl;
    RC_OPEN_GL_OR_SKIP(gl, 200, 300);
    Engine engine(EngineOptions{.screenSize = {200, 300}});
    // The renderer moves into the engine while the window stays in gl. As gl is declared first,
    // the engine and its renderer are destroyed before the window and its context.
    engine.SetRenderer(std::move(gl.renderer));
    SceneObject* camObj = engine.GetScene().CreateObject("camera");
    camObj->GetTransform().SetPosition({0, 0, -10});
    Camera* cam = camObj->AddComponent<Camera>();

    auto emitter = [&](glm::vec3 at, ParticleRenderMode mode, glm::vec4 color) {
        auto* ps = engine.GetScene().CreateObject("fx")->AddComponent<ParticleSystem>();
        ps->GetTransform().SetPosition(at);
        // With no steady rate, speed or radius, all 20 burst particles stay on the emitter's
        // position, and the 10 second lifetime keeps them there for the frame drawn.
        ps->RateOverTime = 0.0f;
        ps->StartSpeed = {0.0f, 0.0f};
        ps->Radius = 0.0f;
        ps->StartSize = {1.0f, 1.0f};
        ps->StartLifetime = {10.0f, 10.0f};
        ps->FadeOut = false;
        ps->Bursts = {{0.0f, 20}};
        ps->RenderMode = mode;
        ps->SetMaterial(std::make_shared<const Material>("m", ShaderKind::Lit, color));
        return ps;
    };
    emitter({-1.5f, 1.5f, 0}, ParticleRenderMode::Billboard, {1, 0, 0, 1});
    emitter({-1.5f, -1.5f, 0}, ParticleRenderMode::Billboard, {0, 0, 1, 1});
    emitter({1.5f, 0, 0}, ParticleRenderMode::Sphere, {0, 1, 0, 1});
    engine.Frame(1.0f / 60.0f);

    Renderer& r = engine.GetRenderer();
    // 3 emitters times a burst of 20 gives 60.
    EXPECT_EQ(r.Stats().instances, 60u);
    EXPECT_EQ(r.Stats().drawCalls, 3u) << "background, the billboards of both colours, the spheres";
    Image img;
    ASSERT_TRUE(r.ReadPixels(img));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    auto at = [&](glm::vec3 w) {
        const glm::vec3 s = cam->WorldToScreenPoint(w);
        return img.AtBottomLeft(int(s.x), int(s.y));
    };
    const glm::u8vec4 red = at({-1.5f, 1.5f, 0}), blue = at({-1.5f, -1.5f, 0}), green = at({1.5f, 0, 0});
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 60);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 60);
    EXPECT_GT(green.g, 150);
    EXPECT_LT(green.r, 120);
    // Between the emitters only the background shows.
    const glm::u8vec4 gap = at({-1.5f, 0, 0});
    EXPECT_GT(gap.b, 150);
    EXPECT_GT(gap.g, 150);
}

// A particle smaller than a pixel or two still puts its weight on screen, whatever fraction of a pixel it
// stands at: it neither vanishes between pixel centres nor flickers as it moves.
TEST(ParticleRender, ASpeckKeepsItsWeightAtEverySubPixelPosition) {
    constexpr int kW = 64, kH = 64;
    test::GlTestContext gl;
    RC_OPEN_GL_OR_SKIP(gl, kW, kH);
    GlRenderer& r = *gl.renderer;
    const FrameParams f = test::FrontCameraFrame(kW, kH, {0, 0, 0, 1});
    const float pixelsPerUnit = 0.5f * f.projection[1][1] * float(kH) / 10.0f;
    const Material white("speck", ShaderKind::Particle, {1, 1, 1, 1});
    // Sum of the particle's brightness over the whole image.
    auto weight = [&](float sizePixels, float dx) {
        const glm::mat4 m =
            glm::scale(glm::translate(glm::mat4(1), {dx / pixelsPerUnit, 0.3f / pixelsPerUnit, 0}),
                       glm::vec3(sizePixels / pixelsPerUnit));
        r.BeginFrame(f);
        r.DrawInstanced(r.FindMesh("quad"), white, std::span<const glm::mat4>(&m, 1));
        r.EndFrame();
        Image img;
        EXPECT_TRUE(r.ReadPixels(img));
        double sum = 0.0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) sum += img.At(x, y).r / 255.0;
        return sum;
    };
    const double large = weight(8.0f, 0.0f);
    ASSERT_GT(large, 20.0);
    double least = 1e9, most = 0.0;
    for (int k = 0; k < 8; ++k) {
        const double w = weight(1.5f, k / 8.0f);
        least = std::min(least, w);
        most = std::max(most, w);
    }
    const double expected = large * (1.5 * 1.5) / (8.0 * 8.0);
    EXPECT_GT(least, 0.6 * expected) << "a speck all but vanishes at some positions";
    EXPECT_LT(most, 1.6 * expected) << "a speck outweighs its size";
    EXPECT_LT(most, 1.35 * least) << "a speck flickers as it moves across a pixel";
}

}  // namespace
}  // namespace rc
