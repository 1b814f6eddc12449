// Balls in the palette's colours, drawn offscreen by the real game mid-drop.
#include <gtest/gtest.h>

#include <set>

#include "game/balls/AllBallsManager.h"
#include "game/balls/BallManager.h"
#include "game/effects/ColorsManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/RefGOManager.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "support/GameTestContext.h"
#include "tests/render/GlTestContext.h"

namespace rc::test {
namespace {

// Colour with its brightness taken out, so that lit shading does not move it.
glm::vec3 Chroma(glm::vec3 c) {
    // Dividing by the sum keeps only the proportions: (0.2, 0.1, 0.1) and (0.8, 0.4, 0.4) both
    // become (0.5, 0.25, 0.25). Black would divide by zero and counts as an even grey.
    const float sum = c.r + c.g + c.b;
    return sum > 0.0f ? c / sum : glm::vec3(1.0f / 3.0f);
}

TEST(BallColourRender, BallsMidDropShowSeveralPaletteHues) {
    KeepGlLoaded();
    GameTestContext::Options o;
    o.video = true;
    GameTestContext ctx(o);
    if (!ctx.HasVideo())
        GTEST_SKIP() << "no offscreen GL context (SDL offscreen driver): " << ctx.VideoError();
    ctx.Simulate(0.3f);
    ASSERT_TRUE(ctx.Press("StartDropping"));
    ctx.Simulate(0.6f);

    const ColorsManager* palette = ColorsManager::cm(ctx.GetScene());
    ASSERT_NE(palette, nullptr);
    Image img;
    // No time passes between this picture and the positions read below, so each ball is looked up
    // where it was drawn.
    ASSERT_TRUE(ctx.GetEngine().GetRenderer().ReadPixels(img));
    img.SavePng(testing::TempDir() + "rollcup_ball_colours.png");
    const Camera* cam = ctx.GetEngine().MainCamera();
    std::set<int> seen;
    int balls = 0;
    for (const Ref<BallManager>& ref : ctx.Runner().InGame()->RGOM->AllBallsMgr->AllBallMgrs) {
        const BallManager* ball = ref.Get();
        if (!ball) continue;
        ++balls;
        const glm::vec3 s = cam->WorldToScreenPoint(ball->GetTransform().Position());
        // A ball outside the picture still counts as dropping but has no pixel to check.
        if (s.x < 0 || s.y < 0 || s.x >= float(img.Width()) || s.y >= float(img.Height())) continue;
        // Screen points count y from the bottom, hence this accessor.
        const glm::vec3 pixel = glm::vec3(img.AtBottomLeft(int(s.x), int(s.y))) / 255.0f;
        // The palette entry the pixel is nearest to, by hue.
        int nearest = -1;
        float best = 1e9f;
        for (int i = 0; i < palette->Size(); ++i) {
            const float d = glm::distance(Chroma(pixel), Chroma(glm::vec3(palette->ColorsList[size_t(i)])));
            if (d < best) best = d, nearest = i;
        }
        EXPECT_EQ(nearest, ball->ColorId())
            << "the ball at " << s.x << ", " << s.y << " shows another colour";
        // Only colours that the picture confirms are collected, so the hue count below cannot be
        // met by ids alone.
        if (nearest == ball->ColorId()) seen.insert(nearest);
    }
    // Guards against a pass with nothing to look at, as the loop checks nothing when no balls
    // exist.
    EXPECT_GE(balls, 4) << "balls are dropping";
    EXPECT_GE(seen.size(), 3u) << "balls come in several palette colours";
}

}  // namespace
}  // namespace rc::test
