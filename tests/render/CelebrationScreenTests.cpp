// The real game drawn offscreen: the won round's confetti and the settings panel's switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelCompleteEfxManager.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiSystem.h"
#include "support/GameTestContext.h"
#include "tests/render/GlTestContext.h"

namespace rc::test {
namespace {

// Pixels of a box that differ clearly between two pictures (summed channel difference above 60).
std::vector<glm::ivec2> ChangedPixels(const Image& a, const Image& b, Box box) {
    // The box bounds are inclusive and clipped to the first picture, so a box that lies partly
    // outside yields only existing pixels. The second picture is read at the same coordinates and
    // must be at least as large.
    std::vector<glm::ivec2> out;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, a.Height() - 1); ++y)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, a.Width() - 1); ++x) {
            const glm::u8vec4 p = a.AtBottomLeft(x, y), q = b.AtBottomLeft(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60) out.push_back({x, y});
        }
    return out;
}

// Hue in sixths of the colour wheel (0 red … 5 magenta), or -1 for a greyish pixel.
int HueSixth(glm::u8vec4 p) {
    const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    // Dark pixels and those whose channels lie close together have no reliable hue: (200, 150,
    // 140) has a spread of 60, less than a third of 200, and counts as grey.
    if (hi < 80 || hi - lo < hi / 3) return -1;
    const float d = float(hi - lo);
    // Adding 6 before the remainder keeps reds with some blue from going negative: (200, 0, 50)
    // gives 5.75, which rounds to 6 and wraps to 0, red.
    float h = hi == p.r   ? std::fmod((p.g - p.b) / d + 6.0f, 6.0f)
              : hi == p.g ? (p.b - p.r) / d + 2.0f
                          : (p.r - p.g) / d + 4.0f;
    return std::clamp(int(h + 0.5f) % 6, 0, 5);
}

// A test calls Start first, since the other helpers use the context it creates.
class Screens : public ::testing::Test {
protected:
    void Start(bool playSolution) {
        KeepGlLoaded();
        GameTestContext::Options o;
        o.video = true;
        o.playSolution = playSolution;
        o.dt = 1.0f / 30.0f;  // every frame is drawn: half as many to reach the win
        ctx = std::make_unique<GameTestContext>(o);
        // The skip returns from Start alone, so a test must ask IsSkipped before it touches ctx.
        if (!ctx->HasVideo()) GTEST_SKIP() << "no offscreen GL context: " << ctx->VideoError();
        ctx->Step();
    }
    Image Capture() {
        Image img;
        EXPECT_TRUE(ctx->GetEngine().GetRenderer().ReadPixels(img));
        return img;
    }
    // Lays the UI out afresh and returns the element's pixels with inclusive bounds: x 10 and
    // width 20 give 10 to 29. The result is empty when the path finds no object or the object has
    // no layout node.
    std::optional<Box> Layout(const std::string& path) {
        const SceneObject* o = ctx->GetScene().Find(path);
        for (const UiNode& n : ctx->GetEngine().Ui().Relayout())
            if (o && n.object == o)
                return Box{int(n.rect.x), int(n.rect.y), int(n.rect.x + n.rect.width) - 1,
                           int(n.rect.y + n.rect.height) - 1};
        return std::nullopt;
    }
    void Save(const Image& img, const std::string& name) { img.SavePng(testing::TempDir() + name); }

    std::unique_ptr<GameTestContext> ctx;
};

TEST_F(Screens, ConfettiOfManyColoursFliesBetweenTheWinAndThePanel) {
    Start(true);
    if (IsSkipped()) return;
    InGameManager* game = ctx->Runner().InGame();
    ASSERT_TRUE(
        ctx->SimulateUntil([&] { return game->GetInGameState() == InGameState::LevelComplete; }, 30.0f));
    LevelCompleteEfxManager* celebration = game->LevelCompleteEfxMgr.Get();
    ASSERT_NE(celebration, nullptr);
    ctx->Simulate(1.05f);
    ASSERT_EQ(ctx->Runner().GameState()->GetGameState(), GameState::InGame) << "the panel is not up yet";
    const Image with = Capture();
    Save(with, "rollcup_celebration.png");

    // Turning the particles off and stepping one frame gives a second picture of nearly the same
    // moment, so what differs is mostly the confetti.
    for (ParticleSystem* ps : celebration->GameObject().GetComponentsInChildren<ParticleSystem>())
        ps->SetEnabled(false);
    ctx->Step();
    const Image without = Capture();
    const std::vector<glm::ivec2> confetti = ChangedPixels(with, without, {0, 0, 539, 959});
    EXPECT_GT(confetti.size(), 2000u) << "confetti covers a good part of the screen";
    int perHue[6] = {};
    for (glm::ivec2 p : confetti)
        if (int h = HueSixth(with.AtBottomLeft(p.x, p.y)); h >= 0) ++perHue[h];
    int hues = 0;
    // A hue counts only with more than 100 pixels, so a few stray ones do not add a colour.
    for (int n : perHue) hues += n > 100;
    EXPECT_GE(hues, 4) << "bright, of many colours";
}

TEST_F(Screens, EachSettingsToggleShowsItsOwnState) {
    Start(false);
    if (IsSkipped()) return;
    ASSERT_TRUE(ctx->Press("ShowSettingsScreen"));
    // Any opening motion has to be over by now, because untouched icons are later required not to
    // change at all.
    ctx->Simulate(0.8f);
    const std::string card = "Main/Canvas/SettingsPanel/Card/";
    // Matched by index with the operations below: pressing ops[i] may change toggles[i] and no
    // other.
    const char* toggles[] = {"MusicToggle", "SFXToggle", "VibrateToggle"};
    const char* ops[] = {"ToggleMusic", "ToggleSFX", "ToggleVibrate"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(ops[i]);
        const Image on = Capture();
        ASSERT_TRUE(ctx->Press(ops[i]));
        ctx->Step();
        const Image off = Capture();
        Save(off, std::string("rollcup_settings_") + ops[i] + ".png");
        for (int j = 0; j < 3; ++j) {
            const std::optional<Box> icon = Layout(card + toggles[j] + "/Button/Icon");
            ASSERT_TRUE(icon);
            // The switched icon must change in more than a twentieth of its box, the other two in
            // no pixel above the threshold.
            const size_t changed = ChangedPixels(on, off, *icon).size();
            if (j == i)
                EXPECT_GT(changed, size_t(icon->Area() / 20)) << toggles[j] << " shows the off look";
            else
                EXPECT_EQ(changed, 0u) << toggles[j] << " is left alone";
        }
        // Switches the setting back, so the next pass again starts with all three in their first
        // state.
        ASSERT_TRUE(ctx->Press(ops[i]));
        ctx->Step();
        const std::optional<Box> icon = Layout(card + toggles[i] + "/Button/Icon");
        EXPECT_EQ(ChangedPixels(on, Capture(), *icon).size(), 0u) << "the on look is back";
    }
}

}  // namespace
}  // namespace rc::test
