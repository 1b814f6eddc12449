// The real game drawn offscreen: what level 1 shows where the camera and the UI layout put it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/FrameOverlay.h"
#include "game/balls/BallCollectorManager.h"
#include "game/balls/BallSpawnerManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/InGameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/RefGOManager.h"
#include "game/hints/HintDrawer.h"
#include "game/hints/LevelHinter.h"
#include "platform/input/ScriptedInput.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiSystem.h"
#include "support/GameTestContext.h"
#include "tests/render/GlTestContext.h"

namespace rc::test {
namespace {

// Box bounds are inclusive, so radius 8 gives 17 by 17 pixels.
Box Around(glm::vec2 p, int r) {
    return {int(p.x) - r, int(p.y) - r, int(p.x) + r, int(p.y) + r};
}
// The -1 turns the rectangle's exclusive far edge into an inclusive bound: x = 0 with width 10
// covers pixels 0 to 9.
Box Of(const ScreenRect& r) {
    return {int(r.x), int(r.y), int(r.x + r.width) - 1, int(r.y + r.height) - 1};
}

// Alpha is ignored, so the result runs from 0 to 765.
int Difference(glm::u8vec4 a, glm::u8vec4 b) {
    return std::abs(int(a.r) - int(b.r)) + std::abs(int(a.g) - int(b.g)) + std::abs(int(a.b) - int(b.b));
}

/// Pixels of a box that differ clearly (summed channel difference above 60) between two pictures.
int Changed(const Image& a, const Image& b, Box box) {
    // Parts of the box outside the picture are clipped and count as unchanged. Bounds come from
    // the first picture, so both must have the same size. A shift of 20 in all three channels sums
    // to 60 and is not counted; 21 is.
    int n = 0;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, a.Height() - 1); ++y)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, a.Width() - 1); ++x)
            n += Difference(a.AtBottomLeft(x, y), b.AtBottomLeft(x, y)) > 60;
    return n;
}

class GameScreen : public ::testing::Test {
protected:
    // A skip returns from here and the test body does not run, so the tests can use ctx without
    // checking for video. The half second of simulation lets the level start before the first
    // capture.
    void SetUp() override {
        KeepGlLoaded();
        GameTestContext::Options o;
        o.video = true;
        ctx = std::make_unique<GameTestContext>(o);
        if (!ctx->HasVideo())
            GTEST_SKIP() << "no offscreen GL context (SDL offscreen driver): " << ctx->VideoError();
        ctx->Simulate(0.5f);
    }
    Image Capture() {
        Image img;
        // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(ctx->GetEngine().GetRenderer().ReadPixels(img));
        return img;
    }
    /// The frame again without the mesh renderers below an object.
    Image CaptureWithout(SceneObject& object) {
        // Remembers just the renderers that were enabled, so that restoring them does not switch
        // on ones the game had hidden. Nothing is stepped after the restore: a caller that wants
        // the object in a new picture must step first.
        std::vector<MeshRenderer*> shown;
        for (MeshRenderer* mr : object.GetComponentsInChildren<MeshRenderer>())
            if (mr->Enabled()) shown.push_back(mr);
        for (MeshRenderer* mr : shown) mr->SetEnabled(false);
        ctx->Step();
        Image img = Capture();
        for (MeshRenderer* mr : shown) mr->SetEnabled(true);
        return img;
    }
    glm::vec2 Project(glm::vec3 world) const {
        const Camera* cam = ctx->GetEngine().MainCamera();
        return glm::vec2(cam->WorldToScreenPoint(world));
    }
    /// The element's rectangle on screen now (the layout is rebuilt every frame, so it is copied).
    std::optional<ScreenRect> Layout(const SceneObject* object) {
        for (const UiNode& n : ctx->GetEngine().Ui().Relayout())
            if (n.object == object) return n.rect;
        // No element of the current layout belongs to the object; callers assert on this before
        // using the rectangle.
        return std::nullopt;
    }
    void Save(const Image& img, const std::string& name) { img.SavePng(testing::TempDir() + name); }

    std::unique_ptr<GameTestContext> ctx;
};

TEST_F(GameScreen, LevelOneStartShowsCupSpawnerAndCaption) {
    ASSERT_NE(ctx->GetEngine().MainCamera(), nullptr);
    LevelManager* level = ctx->Runner().InGame()->LvlMgr.Get();
    ASSERT_TRUE(level && level->BallCollectorMgr && level->BallSpawnerMgr);
    const Image start = Capture();
    Save(start, "rollcup_level1_start.png");
    EXPECT_EQ(start.Width(), 540);
    EXPECT_EQ(start.Height(), 960);

    struct Case {
        const char* name;
        SceneObject* object;
    } cases[] = {{"cup", &level->BallCollectorMgr->GameObject()},
                 {"spawner", level->BallSpawnerMgr->GameObject().FindChild("Body")}};
    for (const Case& c : cases) {
        const glm::vec2 at = Project(c.object->GetTransform().Position());
        // Fatal, because a box off the screen would be clipped to nothing and the pixel count
        // below would tell nothing about the drawing.
        ASSERT_TRUE(at.x > 0 && at.x < 540 && at.y > 0 && at.y < 960) << c.name << " is off screen";
        const Image without = CaptureWithout(*c.object);
        const Box box = Around(at, 8);
        EXPECT_GT(Changed(start, without, box), box.Area() / 4)
            << c.name << " is not drawn where it projects";
    }

    TextLabel* caption = ctx->Runner().GameState()->RGOM->LevelText.Get();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->Text, "level : 1");
    const std::optional<ScreenRect> rect = Layout(&caption->GameObject());
    ASSERT_TRUE(rect);
    // Screen y grows upwards from the bottom, so the top quarter starts at 720.
    EXPECT_GT(rect->y, 960 * 0.75f) << "the caption sits at the top";
    caption->SetEnabled(false);
    ctx->Step();
    const Image noCaption = Capture();
    caption->SetEnabled(true);
    EXPECT_GT(Changed(start, noCaption, Of(*rect)), 300) << "the caption's glyphs are drawn in its rectangle";
    // A control for the check above: the two pictures are three steps apart, and a zero here shows
    // that the caption's change is not a change of the whole frame. It relies on nothing moving in
    // this corner.
    EXPECT_EQ(Changed(start, noCaption, {0, 0, 300, 480}), 0) << "and not in the still lower left";
}

TEST_F(GameScreen, SettingsPanelShowsAfterPressingSettings) {
    InGameManager* ig = ctx->Runner().InGame();
    SceneObject* panel = ig->SettingsPanelGO.Get();
    ASSERT_NE(panel, nullptr);
    // The panel must start hidden, or the picture taken next would already contain it and the
    // comparison would find no change.
    EXPECT_FALSE(panel->ActiveInHierarchy());
    const Image before = Capture();
    ASSERT_TRUE(ctx->Press("ShowSettingsScreen"));
    ctx->Simulate(0.6f);
    const Image after = Capture();
    Save(after, "rollcup_settings.png");
    ASSERT_TRUE(panel->ActiveInHierarchy());
    const std::optional<ScreenRect> rect = Layout(panel);
    ASSERT_TRUE(rect);
    const Box box = Of(*rect);
    EXPECT_GT(rect->width, 540 * 0.5f);
    EXPECT_GT(Changed(before, after, box), box.Area() / 3) << "the panel covers its rectangle";
}

TEST_F(GameScreen, DrawnStrokeLeavesAVisibleRod) {
    const std::vector<glm::vec2> stroke{{-2, 1}, {0, 0}, {2, 1}};
    const Image before = Capture();
    ctx->DrawStroke(stroke);
    ctx->Step();
    const Image after = Capture();
    Save(after, "rollcup_rod.png");
    // Sample the stroke every 0.25 world units; the rod covers (nearly) all of it.
    int samples = 0, covered = 0;
    // Each segment is sampled at t = 0, 0.125 and so on to 0.875, giving 8 points per segment and
    // 16 in all; the stroke's final point is left out.
    for (size_t i = 0; i + 1 < stroke.size(); ++i)
        for (float t = 0.0f; t < 1.0f; t += 0.125f) {
            const glm::vec2 p = glm::mix(stroke[i], stroke[i + 1], t);
            ++samples;
            // One changed pixel in the 5 by 5 box is enough, which absorbs rounding in the
            // projection.
            covered += Changed(before, after, Around(Project({p, 0.0f}), 2)) > 0;
        }
    // With 16 samples the integer division gives 14, so two points may miss.
    EXPECT_GE(covered, samples * 9 / 10)
        << covered << " of " << samples << " points along the stroke changed";
}

TEST_F(GameScreen, FrameOverlayTogglesWithF3) {
    FrameOverlay& overlay = FrameOverlay::Install(ctx->GetEngine());
    auto pressF3 = [&] {
        ScriptedEvent e;
        e.kind = ScriptedEvent::Kind::Key;
        e.key = Key::F3;
        // Stamped just after the current time, so that the single step below reaches it. Unscaled
        // time is used, which the game's time scale does not affect.
        e.t = ctx->GetScene().GetTime().unscaledTime + 1e-4;
        ctx->Runner().Script()->Add(e);
        ctx->Step();
    };
    ctx->Step();
    const Image hidden = Capture();
    EXPECT_FALSE(overlay.Visible());
    pressF3();
    EXPECT_TRUE(overlay.Visible());
    const Image shown = Capture();
    Save(shown, "rollcup_overlay.png");
    EXPECT_GT(Changed(hidden, shown, {4, 960 - 110, 120, 960 - 8}), 1000)
        << "a panel of text at the top left";
    EXPECT_EQ(Changed(hidden, shown, {0, 0, 300, 480}), 0) << "nothing changes in the still lower left";
    const auto lines = overlay.Lines();
    // Fatal, since the lines are indexed up to 4 next.
    ASSERT_EQ(lines.size(), 5u);
    // A search for the text that may match at position 0 alone, which makes it a test for the
    // prefix; the numbers after it vary from run to run.
    EXPECT_EQ(lines[0].rfind("frame ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("draw calls ", 0), 0u);
    EXPECT_GT(overlay.Shown().drawCalls, 3.0);
    EXPECT_GT(overlay.Shown().renderMs, 0.0);
    pressF3();
    EXPECT_FALSE(overlay.Visible());
}

// Mean brightness (0..765) of a box of a picture.
double Brightness(const Image& img, Box box) {
    double sum = 0.0;
    // Counts the pixels really read, so a clipped box still gives a true mean and one wholly
    // outside the picture gives 0 instead of a division by zero.
    int n = 0;
    for (int y = std::max(box.y0, 0); y <= std::min(box.y1, img.Height() - 1); ++y)
        for (int x = std::max(box.x0, 0); x <= std::min(box.x1, img.Width() - 1); ++x, ++n) {
            const glm::u8vec4 c = img.AtBottomLeft(x, y);
            sum += c.r + c.g + c.b;
        }
    return n ? sum / n : 0.0;
}

TEST_F(GameScreen, TheHintDarkensThePlayfieldWithTheHandOnTheLineUntilThePlayfieldIsPressed) {
    const Image before = Capture();
    const Box playfield{20, 40, 220, 300};  // lower left: open sky on level 1, clear of the UI
    ScriptedEvent tap;
    tap.hasPosition = true;
    tap.ui = "Canvas/InGameUI/HintButton";
    // Nothing is stepped between the two adds, so the press and the release carry the same time
    // and differ in kind and in the order they were added.
    for (auto kind : {ScriptedEvent::Kind::PointerDown, ScriptedEvent::Kind::PointerUp}) {
        tap.kind = kind;
        tap.t = ctx->GetScene().GetTime().unscaledTime + 1.0 / 60.0;
        ctx->Runner().Script()->Add(tap);
    }
    ctx->Simulate(1.5f);
    const Image shown = Capture();
    Save(shown, "rollcup_hint.png");
    EXPECT_LT(Brightness(shown, playfield), 0.6 * Brightness(before, playfield)) << "the tint darkens";

    LevelHinter* hinter =
        ctx->Runner().InGame()->LvlMgr->GameObject().GetComponentInChildren<LevelHinter>(true);
    SceneObject* hand = hinter->HandPointer.Get();
    const glm::vec3 tip = hand->GetTransform().Position();
    // Measures to the nearest hint point, not to the segments between them. The huge start value
    // makes the check fail for a line without points.
    float toLine = 1e9f;
    for (const auto& p : hinter->FirstReadyLine()->HintPoints)
        toLine = std::min(toLine, glm::distance(tip, p->GetTransform().Position()));
    EXPECT_LT(toLine, 0.15f) << "the fingertip is on the line";
    // Just below the fingertip the finger is drawn, bright over the dark tint.
    const Box finger = Around(Project(tip + glm::vec3(0.03f, -0.12f, 0.0f)), 3);
    EXPECT_GT(Brightness(shown, finger), 1.5 * Brightness(shown, playfield));
    EXPECT_GT(Changed(shown, CaptureWithout(*hand), finger), finger.Area() / 2) << "the hand is drawn there";

    // A finger held on the playfield hides it all and starts the stroke.
    ScriptedEvent press;
    // No release follows, so the finger is still down when the last picture is taken.
    press.kind = ScriptedEvent::Kind::PointerDown;
    press.hasPosition = press.hasWorld = true;
    press.world = {1.5f, 2.5f, 0.0f};
    press.t = ctx->GetScene().GetTime().unscaledTime + 1.0 / 60.0;
    ctx->Runner().Script()->Add(press);
    ctx->Simulate(1.2f);
    const Image after = Capture();
    Save(after, "rollcup_hint_gone.png");
    // Compared with the picture from before the hint, so this also needs the sky to look the same
    // at both times, within the threshold that Changed allows.
    EXPECT_EQ(Changed(before, after, playfield), 0) << "the tint is gone";
    EXPECT_EQ(Changed(before, after, finger), 0) << "the hand is gone";
    EXPECT_FALSE(hand->ActiveInHierarchy());
}

}  // namespace
}  // namespace rc::test
