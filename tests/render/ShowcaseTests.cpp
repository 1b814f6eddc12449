#include <gtest/gtest.h>

#include "tests/render/DemoScene.h"
#include "tests/render/GlTestContext.h"

namespace rc {

// A whole busy frame (the benchmark's scene): it stays within the draw-call budget, the objects land where
// the camera projects them, and the picture is kept as rollcup_showcase.png in the test temp folder.
TEST(Showcase, BusyFrameDrawsEverythingInFewCalls) {
    test::GlTestContext ctx;
    RC_OPEN_GL_OR_SKIP(ctx, 540, 960);
    demo::Scene scene;
    demo::Setup(*ctx.renderer, scene, {540, 960});
    demo::Draw(*ctx.renderer, scene, 0.7f);
    EXPECT_LE(ctx.renderer->Stats().drawCalls, 40u);
    EXPECT_GE(ctx.renderer->Stats().instances, 30u + 40u);
    Image img;
    ASSERT_TRUE(ctx.renderer->ReadPixels(img));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const FrameParams f = demo::Frame({540, 960});
    // The cup's wall (near white) is where the camera puts it.
    const glm::vec3 cup =
        RenderMath::WorldToScreen(f.view, f.projection, f.viewport, {1.45f + 0.8f, -3.6f, -0.6f});
    const glm::u8vec4 wall = img.AtBottomLeft(int(cup.x) - 12, int(cup.y));
    EXPECT_GT(wall.r, 200);
    EXPECT_GT(wall.b, 200);
    // The HUD caption is white text at the top centre.
    int white = 0;
    for (int x = 200; x < 340; ++x)
        for (int y = 880; y < 900; ++y)
            white += img.AtBottomLeft(x, y).r > 240 && img.AtBottomLeft(x, y).g > 240;
    EXPECT_GT(white, 100);
    img.SavePng(testing::TempDir() + "rollcup_showcase.png");
}

}  // namespace rc
