#include <filesystem>

#include <gtest/gtest.h>

#include "support/GameTestContext.h"
#include "tests/render/GlTestContext.h"

namespace rc::test {
namespace {

// Writes every screen of the main scene to PNGs in <build>/screens for a look by eye. Off by
// default (the GL driver is not clean under the leak checker); run it with
// --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'.
TEST(MainScreens, DISABLED_WritesScreenshots) {
    GlTestContext gl;
    RC_OPEN_GL_OR_SKIP(gl, 540, 960);
    GameTestContext ctx;
    Engine& e = ctx.GetEngine();
    e.SetScreenSize({540, 960});
    e.SetRenderer(std::move(gl.renderer));

    const std::filesystem::path dir = std::filesystem::path(ROLLCUP_BINARY_DIR) / "screens";
    std::filesystem::create_directories(dir);
    auto shot = [&](const char* name, const char* op, float seconds) {
        if (*op) {
            EXPECT_TRUE(ctx.Press(op)) << op;
        }
        ctx.Simulate(seconds);
        const std::string path = (dir / (std::string(name) + ".png")).string();
        EXPECT_TRUE(e.GetRenderer().SaveScreenshot(path));
        std::printf("%s\n", path.c_str());
    };
    shot("hud", "", 1.0f);
    shot("settings", "ShowSettingsScreen", 0.6f);
    ctx.Press("HideSettingsScreen");
    shot("level_complete", "GotoLevelComplete", 1.0f);
    ctx.Press("OnLCRetryButtonPressed");
    shot("level_failed", "GotoLevelFailed", 1.0f);
}

}  // namespace
}  // namespace rc::test
