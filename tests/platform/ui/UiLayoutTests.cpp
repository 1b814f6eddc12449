/*
 * Checks how canvas elements become pixel rectangles, which of them the pointer hits and what gets
 * drawn. The formulas for rectangles and canvas scale are tested with tables; the other tests
 * build objects with UiTestKit and read the nodes of UiLayout::Build, the hits of RaycastTargetAt
 * or what a null renderer was given. Order is part of the contract: later siblings lie over
 * earlier ones, and canvases go by sort order before their place in the tree.
 */
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/NullRenderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiLayout.h"
#include "tests/platform/ui/UiTestKit.h"

namespace rc::test {
namespace {

void ExpectRect(const ScreenRect& got, const ScreenRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

TEST(RectTransformMath, AnchorsPivotSizeAndOffset) {
    // The origin is not zero, so a result that leaves out the parent's position fails.
    const ScreenRect parent{100, 200, 1000, 2000};
    // The wanted size is the anchor span times the parent's size plus size; the corner is the
    // anchor point plus pos minus pivot times that size. For the top-right case the anchor is
    // (1100, 2200), the offset moves it to (1070, 2170), and taking off the full 150 gives (920,
    // 2020). For the stretched case the width is 1000 - 40 = 960.
    struct Case {
        const char* what;
        glm::vec2 amin, amax, pivot, size, pos;
        ScreenRect want;
    } cases[] = {
        {"centred fixed size",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {200, 100},
         {0, 0},
         {500, 1150, 200, 100}},
        {"centred, offset",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {200, 100},
         {30, -40},
         {530, 1110, 200, 100}},
        {"stretch with 20-unit margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-40, -40},
         {0, 0},
         {120, 220, 960, 1960}},
        {"top-right corner, pivot top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {150, 150},
         {-30, -30},
         {920, 2020, 150, 150}},
        {"bottom-left, pivot bottom-left", {0, 0}, {0, 0}, {0, 0}, {80, 60}, {10, 20}, {110, 220, 80, 60}},
        {"top strip of fixed height", {0, 1}, {1, 1}, {0.5f, 1}, {0, 300}, {0, 0}, {100, 1900, 1000, 300}},
        {"pivot left of an anchored point",
         {0.5f, 0},
         {0.5f, 0},
         {0, 0.5f},
         {100, 40},
         {0, 100},
         {600, 280, 100, 40}},
    };
    for (const Case& c : cases)
        ExpectRect(RectTransform::ComputeRect(parent, c.amin, c.amax, c.pivot, c.size, c.pos), c.want,
                   c.what);
}

TEST(CanvasScale, FitsTheReferenceResolutionToTheScreen) {
    const glm::vec2 ref(1080, 1920);
    using M = CanvasScreenMatch;
    // Each axis has its own ratio of screen to reference. Expand takes the smaller and Shrink the
    // larger: 1080 x 2340 gives 1 and 1.21875. The tablet gives 1.422 and 1.0667. A blend of 0
    // means width alone, 1 means height alone.
    struct Case {
        M match;
        float blend;
        glm::vec2 screen;
        float want;
    } cases[] = {
        {M::Expand, 0, {540, 960}, 0.5f},       // the default window: half size
        {M::Expand, 0, {1080, 2340}, 1.0f},     // a tall phone: width decides
        {M::Expand, 0, {1536, 2048}, 1.0667f},  // a tablet: height decides
        {M::Shrink, 0, {1080, 2340}, 1.21875f},
        {M::MatchWidthOrHeight, 1, {1080, 2340}, 1.21875f},
        {M::MatchWidthOrHeight, 0, {1080, 2340}, 1.0f},
        {M::MatchWidthOrHeight, 0.5f, {2160, 960}, 1.0f},  // x2 and x0.5 blend to 1 in log space
    };
    for (const Case& c : cases)
        EXPECT_NEAR(
            Canvas::ScaleFor(CanvasScaleMode::ScaleWithScreenSize, c.match, c.blend, ref, 1, c.screen),
            c.want, 1e-3f)
            << c.screen.x << "x" << c.screen.y;
    // In this mode the given factor is the answer, whatever the screen size.
    EXPECT_FLOAT_EQ(Canvas::ScaleFor(CanvasScaleMode::ConstantPixelSize, M::Expand, 0, ref, 2.0f, {540, 960}),
                    2.0f);
}

TEST(UiLayoutPass, CanvasScaleAndElementScaleAroundThePivot) {
    UiTestKit kit({540, 960});
    SceneObject* panel = kit.Element("Panel", {540, 960}, {600, 400});
    // Scales the panel around its pivot together with what it contains.
    panel->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    // It spans 50 to 150 units inside the panel. Canvas and panel scale by 0.5 each, so a unit is
    // 0.25 px, which puts the child 12.5 px in from the panel's corner and makes it 25 px wide.
    SceneObject* child =
        kit.Element("Child", {100, 100}, {100, 100}, panel);  // 100 units from the panel's corner
    const auto nodes = UiLayout::Build(kit.Scene(), kit.engine->ScreenSize());
    // The canvas itself is node 0, followed by the panel and its child; the indices below depend
    // on that.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_FLOAT_EQ(kit.canvas->GetComponent<Canvas>()->Scale(), 0.5f);
    EXPECT_EQ(kit.canvas->GetComponent<Canvas>()->Size(), glm::vec2(1080, 1920));
    // Panel: 600x400 units -> 300x200 px, halved around its centre (270, 480) -> 150x100 px.
    ExpectRect(nodes[1].rect, {195, 430, 150, 100}, "panel");
    // Child: panel-local (50..150, 50..150) units, shrunk with the panel towards its centre.
    ExpectRect(nodes[2].rect, {195 + 12.5f, 430 + 12.5f, 25, 25}, "child");
    EXPECT_EQ(nodes[2].object, child);
    // The result is in the panel's own units, measured from its centre, so both scales have to be
    // undone.
    const glm::vec2 local = UiLayout::ScreenToLocal(nodes[1], {270 + 15, 480 - 10});
    EXPECT_NEAR(local.x, 60.0f, 1e-3f);  // 15 px at 0.25 px per unit
    EXPECT_NEAR(local.y, -40.0f, 1e-3f);
}

TEST(UiLayoutPass, RaycastFindsTheTopmostTarget) {
    UiTestKit kit;
    SceneObject* back = kit.Element("Back", {540, 960}, {400, 400});
    SceneObject* front = kit.Element("Front", {540, 960}, {200, 200});
    SceneObject* decal = kit.Element("Decal", {540, 960}, {100, 100});
    decal->GetComponent<UiImage>()->RaycastTarget = false;
    const glm::vec2 centre = kit.Screen({540, 960});
    EXPECT_EQ(kit.ui->RaycastTargetAt(centre), front)
        << "later sibling on top; a non-target image is skipped";
    // 150 units to the right is outside Front, which reaches 100 from its centre, but inside Back,
    // which reaches 200; 250 misses both.
    EXPECT_EQ(kit.ui->RaycastTargetAt(kit.Screen({540 + 150, 960})), back);
    EXPECT_EQ(kit.ui->RaycastTargetAt(kit.Screen({540 + 250, 960})), nullptr);

    front->SetActive(false);
    EXPECT_EQ(kit.ui->RaycastTargetAt(centre), back) << "inactive elements take nothing";
    front->SetActive(true);
    front->AddComponent<CanvasGroup>()->BlocksRaycasts = false;
    EXPECT_EQ(kit.ui->RaycastTargetAt(centre), back) << "a group that lets the pointer through";

    // Canvases stack by sort order first and by hierarchy order only among equals.
    SceneObject* overlay = kit.Scene().CreateObject("Overlay");
    overlay->AddComponent<Canvas>()->SortOrder = 5;
    kit.canvas->GetComponent<Canvas>()->SortOrder = 1;
    SceneObject* popup = kit.Element("Popup", {540, 960}, {300, 300}, overlay);
    EXPECT_EQ(kit.ui->RaycastTargetAt(centre), popup);
    // Now below the first canvas, whose order is 1. Front still lets the pointer through because
    // of its group, so the hit falls to Back.
    overlay->GetComponent<Canvas>()->SortOrder = 0;
    EXPECT_EQ(kit.ui->RaycastTargetAt(centre), back) << "the later canvas has the lower sort order";
}

TEST(UiDraw, DrawsActiveVisibleElementsInOrder) {
    UiTestKit kit;
    SceneObject* a = kit.Element("A", {300, 300}, {100, 100});
    SceneObject* b = kit.Element("B", {600, 300}, {100, 100});
    b->AddComponent<TextLabel>()->Text = "hi";
    SceneObject* hidden = kit.Element("Hidden", {900, 300}, {100, 100});
    hidden->SetActive(false);
    SceneObject* clear = kit.Element("Clear", {900, 600}, {100, 100});
    clear->GetComponent<UiImage>()->SetAlpha(0.0f);
    SceneObject* faded = kit.Element("Faded", {900, 900}, {100, 100});
    faded->AddComponent<CanvasGroup>()->Alpha = 0.0f;
    // Has an opaque image of its own, but the alpha of the group above it applies here as well.
    kit.Element("UnderFaded", {50, 50}, {10, 10}, faded);
    (void)a;

    NullRenderer r;
    r.BeginFrame({});
    kit.ui->Draw(r);
    // A and B give an image each and B's label the third; the inactive, the transparent and the
    // two faded elements submit nothing.
    EXPECT_EQ(r.Stats().submissions, 3u) << "two images and one label";
    r.EndFrame();
}

/// Keeps the world text draws for inspection.
class WorldTextRecorder : public NullRenderer {
public:
    struct Draw {
        std::string text;
        glm::mat4 model;
        float size;
    };
    std::vector<Draw> draws;
    // Copies the text, as a string_view does not own its characters, then passes the call on so
    // that the base renderer still does its part.
    void DrawWorldText(std::string_view text, const glm::mat4& model, const TextStyle& style) override {
        draws.push_back({std::string(text), model, style.size});
        NullRenderer::DrawWorldText(text, model, style);
    }
};

TEST(UiLayoutPass, CanvasesAndWorldLabelsAreTheEnabledOnesInTheOrderOfTheTree) {
    UiTestKit kit;
    SceneObject* second = kit.Scene().CreateObject("Second");
    second->AddComponent<Canvas>();
    SceneObject* counters = kit.Scene().CreateObject("Counters");
    std::vector<TextLabel*> labels;
    for (const char* text : {"a", "b", "c"}) {
        labels.push_back(kit.Scene().CreateObject(text, counters)->AddComponent<TextLabel>());
        labels.back()->Text = text;
        labels.back()->World = true;
    }
    // Enabled again, each joins its list last; drawing and layout still follow the tree.
    kit.canvas->GetComponent<Canvas>()->SetEnabled(false);
    kit.canvas->GetComponent<Canvas>()->SetEnabled(true);
    labels[0]->GameObject().SetActive(false);
    labels[0]->GameObject().SetActive(true);
    // Stays disabled for the rest of the test, which is why "b" is missing from the drawn text.
    labels[1]->SetEnabled(false);
    auto roots = [&] {
        std::vector<std::string> names;
        // Takes the canvas nodes in layout order, so the names come out in the order in which the
        // canvases stack.
        for (const UiNode& n : UiLayout::Build(kit.Scene(), kit.engine->ScreenSize()))
            if (n.object->GetComponent<Canvas>()) names.push_back(n.object->Name());
        return names;
    };
    auto drawn = [&] {
        // A new recorder for each call, so texts of an earlier draw do not add up.
        WorldTextRecorder r;
        r.BeginFrame({});
        kit.ui->Draw(r);
        r.EndFrame();
        std::string texts;
        for (const auto& d : r.draws) texts += d.text;
        return texts;
    };
    EXPECT_EQ(roots(), (std::vector<std::string>{"Canvas", "Second"}));
    EXPECT_EQ(drawn(), "ac");
    // Sort order goes before tree order, so the later canvas moves to the front of the list.
    second->GetComponent<Canvas>()->SortOrder = -1;
    EXPECT_EQ(roots(), (std::vector<std::string>{"Second", "Canvas"}));
    kit.Scene().Destroy(second);
    kit.Scene().Destroy(labels[2]);
    EXPECT_EQ(roots(), (std::vector<std::string>{"Canvas"})) << "destroyed this frame";
    EXPECT_EQ(drawn(), "a");
    // Destroyed objects drop out of layout and drawing at once but leave the component lists only
    // when a frame ends.
    kit.engine->Frame(1.0f / 60.0f);
    EXPECT_EQ(kit.Scene().Lists().Of<Canvas>().size(), 1u) << "gone at the frame's end";
    // Just "a" is left: "c" is destroyed, and a disabled label such as "b" is not listed.
    EXPECT_EQ(kit.Scene().Lists().Of<TextLabel>().size(), 1u);
}

TEST(UiDraw, WorldLabelsStandAtTheirObjectFacingTheCamera) {
    UiTestKit kit;
    SceneObject* camObj = kit.Scene().CreateObject("Camera");
    // The camera is tilted and the counter turned about another axis, so a label facing the camera
    // can be told from one that follows its object.
    camObj->GetTransform().SetPositionAndRotation({0, 4, -10}, glm::angleAxis(0.3f, glm::vec3(1, 0, 0)));
    camObj->AddComponent<Camera>();
    SceneObject* counter = kit.Scene().CreateObject("Counter");
    counter->GetTransform().SetPosition({1, 2, 3});
    counter->GetTransform().SetRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
    auto* label = counter->AddComponent<TextLabel>();
    label->Text = "12|20";
    label->World = true;
    label->WorldHeight = 0.6f;
    // Neither a world label nor under a canvas, so it must not show up among the draws.
    kit.Scene().CreateObject("Loose")->AddComponent<TextLabel>()->Text = "not on a canvas";

    WorldTextRecorder r;
    r.BeginFrame({});
    kit.ui->Draw(r);
    r.EndFrame();
    ASSERT_EQ(r.draws.size(), 1u);
    EXPECT_EQ(r.draws[0].text, "12|20");
    EXPECT_FLOAT_EQ(r.draws[0].size, 0.6f);
    // Column 3 of the matrix is the position and column 2 the local z axis.
    EXPECT_EQ(glm::vec3(r.draws[0].model[3]), glm::vec3(1, 2, 3));
    const glm::vec3 faceAxis = glm::normalize(glm::vec3(r.draws[0].model[2]));
    // For unit vectors this bound allows less than one degree between them.
    EXPECT_GT(glm::dot(faceAxis, camObj->GetTransform().Forward()), 0.9999f)
        << "turned to the camera's direction";

    label->FaceCamera = false;
    // The recorder is used again, so it is emptied to make index 0 the new draw.
    r.draws.clear();
    kit.ui->Draw(r);
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(r.draws[0].model[2])), counter->GetTransform().Forward()),
              0.9999f);
}

}  // namespace
}  // namespace rc::test
