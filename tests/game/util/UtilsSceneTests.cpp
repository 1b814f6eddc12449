/*
 * Checks the scene helpers that measure objects, switch collision, round, shuffle, place UI over
 * world points and set alpha. The tests build small scenes in a headless engine through SceneKit,
 * or ScreenKit where a camera is needed, and compare the results with boxes and positions worked
 * out by hand or projected by the camera. Many scenes hold a far-off or inactive object that would
 * visibly stretch the result if it were counted.
 */
#include <algorithm>
#include <map>
#include <numeric>

#include <gtest/gtest.h>

#include "game/util/UtilsScene.h"
#include "platform/app/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Template.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextLabel.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"

namespace rc::test {
namespace {

void ExpectBox(const Aabb& box, glm::vec3 lo, glm::vec3 hi, const char* what) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(box.min[i], lo[i], 1e-4f) << what << " min[" << i << "]";
        EXPECT_NEAR(box.max[i], hi[i], 1e-4f) << what << " max[" << i << "]";
    }
}

// The engine owns the scene, so it is declared first: the reference below is bound from it.
struct SceneKit {
    Engine engine{EngineOptions{}};
    Scene& scene = engine.GetScene();

    SceneObject* Object(const char* name, glm::vec3 at, SceneObject* parent = nullptr) {
        SceneObject* o = scene.CreateObject(name, parent);
        o->GetTransform().SetLocalPosition(at);
        return o;
    }
    MeshRenderer* Mesh(SceneObject* o, const char* mesh) {
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->Mesh = mesh;
        return mr;
    }
    BoxCollider* Box(SceneObject* o, glm::vec3 center, glm::vec3 size) {
        auto* c = o->AddComponent<BoxCollider>();
        c->Center = center;
        c->Size = size;
        // Comes after Center and Size are set, so that it works from the final values.
        c->Refresh();
        return c;
    }
};

TEST(UtilsScene, CalculateBoundsEnclosesTheRenderersOfActiveObjectsOnly) {
    SceneKit k;
    SceneObject* root = k.Object("Root", {1, 2, 0});
    EXPECT_EQ(UtilsScene::CalculateBounds(*root).max, glm::vec3(0))
        << "no renderer: the empty box at the origin";

    root->GetTransform().SetLocalScale({2, 1, 1});
    k.Mesh(root, "box");  // unit box, scaled to 2 x 1 x 1
    // The root stands at (1, 2, 0) and is 2 wide, so x runs from 1 - 1 = 0 to 1 + 1 = 2.
    ExpectBox(UtilsScene::CalculateBounds(*root), {0, 1.5f, -0.5f}, {2, 2.5f, 0.5f}, "one box");

    SceneObject* ball = k.Object("Ball", {2, 0, 0}, root);  // world (5, 2, 0), scaled 2 along x
    k.Mesh(ball, "sphere");
    SceneObject* line = k.Object("Line", {0, 0, 0}, root);
    auto* lr = line->AddComponent<LineRenderer>();
    // These points count as world positions despite the parent: the lower end is at y = -3, and
    // half the width of 0.2 takes the box to -3.1. Taken as local they would reach only 2 - 3 -
    // 0.1 = -1.1.
    lr->Positions = {{1, -3, 0}, {1, 0, 0}};
    lr->StartWidth = lr->EndWidth = 0.2f;
    // Counted, this box would push the upper z bound to 50.5.
    SceneObject* hidden = k.Object("Hidden", {0, 0, 50}, root);
    k.Mesh(hidden, "box");
    hidden->SetActive(false);
    // The ball has a radius of 0.5, stretched to 1 along x by the root's scale, so its right side
    // is at 5 + 1 = 6.
    ExpectBox(UtilsScene::CalculateBounds(*root), {0, -3.1f, -0.5f}, {6, 2.5f, 0.5f}, "with children");
}

TEST(UtilsScene, ColliderBoundsGrowFromTheOriginAndCollisionSwitchesDeeply) {
    SceneKit k;
    SceneObject* root = k.Object("Root", {0, 0, 0});
    BoxCollider* own = k.Box(root, {10, 0, 0}, glm::vec3(2));
    // The box itself spans x from 9 to 11; the lower bound of 0 comes from the origin being part
    // of the result.
    ExpectBox(UtilsScene::CalculateBoundsWithColliders(*root), {0, -1, -1}, {11, 1, 1}, "holds the origin");

    SceneObject* child = k.Object("Child", {0, -5, 0}, root);
    auto* sphere = child->AddComponent<SphereCollider>();
    sphere->Radius = 1;
    sphere->Refresh();
    SceneObject* off = k.Object("Off", {0, 0, 0}, root);
    BoxCollider* offBox = k.Box(off, {0, 0, 40}, glm::vec3(1));
    off->SetActive(false);
    // The sphere spans y from -6 to -4 and x from -1 to 1, which moves both lower bounds. The
    // inactive box at z = 40 adds nothing.
    ExpectBox(UtilsScene::CalculateBoundsWithColliders(*root), {-1, -6, -1}, {11, 1, 1}, "with the child");

    UtilsScene::SetCollisionDeeply(*root, false);
    EXPECT_FALSE(own->Enabled());
    EXPECT_FALSE(sphere->Enabled());
    EXPECT_TRUE(offBox->Enabled()) << "inactive objects are left alone";
    UtilsScene::SetCollisionDeeply(*root, true);
    EXPECT_TRUE(own->Enabled());
    EXPECT_TRUE(sphere->Enabled());
}

TEST(UtilsScene, TemplateSizeTakesTheRootRendererElseTheChildMeshesFromTheOrigin) {
    // The templates below name MeshRenderer by its type string, so the type is registered before
    // they are read.
    RegisterTypes<MeshRenderer>();
    const auto withRoot = Template::FromJson(nlohmann::json::parse(R"({"root": {
        "name": "Crate", "position": [7, 7, 7], "scale": [2, 3, 1],
        "components": [{"type": "MeshRenderer", "Mesh": "box"}],
        "children": [{"name": "Far", "position": [40, 0, 0], "components": [{"type": "MeshRenderer"}]}]}})"),
                                             "t/Crate", "t/Crate.json", nullptr);
    // The root has a renderer, so its scaled unit box alone gives 2 x 3 x 1. Neither its position
    // nor the child 40 units away changes that.
    const glm::vec3 a = UtilsScene::GetTemplateSize(*withRoot);
    EXPECT_NEAR(a.x, 2, 1e-4f);
    EXPECT_NEAR(a.y, 3, 1e-4f);
    EXPECT_NEAR(a.z, 1, 1e-4f);

    const auto children = Template::FromJson(nlohmann::json::parse(R"({"root": {"name": "Pair", "children": [
        {"name": "Ball", "position": [3, 0, 0], "components": [{"type": "MeshRenderer"}]},
        {"name": "Off", "active": false, "position": [0, 90, 0], "components": [{"type": "MeshRenderer"}]},
        {"name": "Holder", "position": [2, 2, 0], "children": [
            {"name": "Box", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "Mesh": "box"}]}]}]}})"),
                                             "t/Pair", "t/Pair.json", nullptr);
    // With no renderer on the root, the children are joined with the origin. The ball spans x from
    // 2.5 to 3.5 and y from -0.5 to 0.5; the nested box is centred at y = 2 + 1 = 3 and tops out
    // at 3.5. The height is thus 3.5 + 0.5 = 4, and the inactive object at y = 90 is left out.
    const glm::vec3 b = UtilsScene::GetTemplateSize(*children);
    EXPECT_NEAR(b.x, 3.5f, 1e-4f) << "from the origin to the ball's right side";
    EXPECT_NEAR(b.y, 4.0f, 1e-4f) << "the ball's bottom to the nested box's top";
    EXPECT_NEAR(b.z, 1.0f, 1e-4f);
}

TEST(UtilsScene, RoundFloatRoundsHalvesToEven) {
    // Negative digits round to tens: 25 at -1 is 2.5 tens, which goes to the even 2 and gives 20,
    // while 35 is 3.5 tens and gives 40.
    struct Case {
        float value;
        int digits;
        float expected;
    } cases[] = {{2.5f, 0, 2}, {3.5f, 0, 4},       {-2.5f, 0, -2},     {1.26f, 1, 1.3f}, {25, -1, 20},
                 {35, -1, 40}, {1.234f, 2, 1.23f}, {-1.26f, 1, -1.3f}, {0.4f, 0, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UtilsScene::RoundFloat(c.value, c.digits), c.expected)
            << c.value << " to " << c.digits;
}

TEST(UtilsScene, ShuffleMakesEveryOrderEquallyLikely) {
    // The fixed seed makes the counts below the same on each run.
    Random rng(42);
    std::vector<int> none, one{9};
    UtilsScene::Shuffle(none, rng);
    UtilsScene::Shuffle(one, rng);
    EXPECT_EQ(one, std::vector<int>{9});

    constexpr int kRuns = 6000;
    int swapped = 0;
    for (int i = 0; i < kRuns; ++i) {
        std::vector<int> pair{0, 1};
        UtilsScene::Shuffle(pair, rng);
        swapped += pair[0] == 1;
    }
    // The tolerance is 300 around 3000, over seven standard deviations of a fair coin.
    EXPECT_NEAR(swapped, kRuns / 2, kRuns / 20) << "a pair swaps half the time";

    // Enough runs to tell a fair shuffle from the classic one that swaps with any element.
    constexpr int kOrderRuns = 27000;
    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < kOrderRuns; ++i) {
        std::vector<int> three{0, 1, 2};
        UtilsScene::Shuffle(three, rng);
        ++orders[three];
    }
    // Swapping each place with any element has 27 equally likely paths over 6 orders, so an order
    // gets 4 or 5 of them: about 4000 or 5000 of 27000 runs. A fair shuffle gives 4500 each, and
    // the tolerance of 270 separates the two.
    ASSERT_EQ(orders.size(), 6u);
    for (const auto& [order, n] : orders)
        EXPECT_NEAR(n, kOrderRuns / 6, kOrderRuns / 100) << order[0] << order[1] << order[2];
}

// Adds a camera 10 units in front of the origin, for the tests that project world points to the
// screen.
struct ScreenKit : SceneKit {
    Camera* cam = nullptr;
    ScreenKit() {
        SceneObject* c = Object("Main Camera", {0, 0, -10});
        cam = c->AddComponent<Camera>();
    }
};

TEST(UtilsScene, ResizedButtonCoversTheSpriteWithAnEvenMargin) {
    ScreenKit k;
    SceneObject* sprite = k.Object("Sprite", {1, -2, 0});
    k.Mesh(sprite, "quad");                              // 1 x 1
    sprite->GetTransform().SetLocalScale(glm::vec3(5));  // the object's scale is not applied
    SceneObject* canvasObj = k.Object("Canvas", {0, 0, 0});
    canvasObj->AddComponent<Canvas>();
    SceneObject* buttonObj = k.Object("Button", {0, 0, 0}, canvasObj);
    auto* button = buttonObj->AddComponent<RectTransform>();
    button->SizeDelta = glm::vec2(0);
    UtilsScene::ResizeButtonWithSprite(*button, *sprite, 2.0f, 0.01f);

    const glm::vec2 screen = k.cam->ScreenSize();
    // The canvas is the button's parent, so its rectangle is resolved against the whole screen.
    const ScreenRect r =
        RectTransform::ComputeRect({0, 0, screen.x, screen.y}, button->AnchorMin, button->AnchorMax,
                                   button->Pivot, button->SizeDelta, button->AnchoredPosition);
    // The sprite, scaled 2, stands on its position: 2 wide, 2 high.
    const glm::vec3 left = k.cam->WorldToScreenPoint({0, -2, 0}),
                    right = k.cam->WorldToScreenPoint({2, -2, 0});
    // At scale 2 the sprite covers x from 0 to 2 and y from -2 to 0, so this point lies on its top
    // edge and the two above on its lower corners.
    const glm::vec3 top = k.cam->WorldToScreenPoint({1, 0, 0});
    // Taken from the screen's width for both axes; a share of the height would differ on a screen
    // that is not square.
    const float margin = 0.01f * screen.x;
    EXPECT_NEAR(r.x, left.x - margin, 0.05f);
    EXPECT_NEAR(r.x + r.width, right.x + margin, 0.05f);
    EXPECT_NEAR(r.y, left.y - margin, 0.05f) << "the same margin in pixels below";
    EXPECT_NEAR(r.y + r.height, top.y + margin, 0.05f) << "and above";
}

TEST(UtilsScene, WorldToUISpacePlacesACentreAnchoredElementOverTheWorldPoint) {
    ScreenKit k;
    SceneObject* canvasObj = k.Object("Canvas", {0, 0, 0});
    auto* canvas = canvasObj->AddComponent<Canvas>();
    SceneObject* marker = k.Object("Marker", {0, 0, 0}, canvasObj);
    auto* rt = marker->AddComponent<RectTransform>();
    UiLayout::Build(k.scene, k.cam->ScreenSize());  // the canvas learns its scale

    // The last point lies deeper than the others, so perspective has to be taken into account too.
    for (const glm::vec3 world : {glm::vec3(0, 0, 0), glm::vec3(1.5f, -2, 0), glm::vec3(-1, 3, 4)}) {
        const glm::vec3 local = UtilsScene::GetWorldToUISpace(*canvas, world);
        EXPECT_EQ(local.z, 0.0f);
        rt->AnchoredPosition = glm::vec2(local);
        // Laid out again because the marker's position has just changed.
        const auto nodes = UiLayout::Build(k.scene, k.cam->ScreenSize());
        const auto node =
            std::find_if(nodes.begin(), nodes.end(), [&](const UiNode& n) { return n.object == marker; });
        // Must stop here when the marker has no node, since the iterator is dereferenced below.
        ASSERT_NE(node, nodes.end());
        const glm::vec3 expected = k.cam->WorldToScreenPoint(world);
        EXPECT_NEAR(node->rect.Center().x, expected.x, 0.01f) << world.x << " " << world.y;
        EXPECT_NEAR(node->rect.Center().y, expected.y, 0.01f) << world.x << " " << world.y;
    }
}

TEST(UtilsScene, AlphaSettersKeepTheColourAndSkipMissingTargets) {
    SceneKit k;
    SceneObject* o = k.Object("Label", {0, 0, 0});
    auto* text = o->AddComponent<TextLabel>();
    auto* image = o->AddComponent<UiImage>();
    text->Color = {0.1f, 0.2f, 0.3f, 1};
    image->Color = {0.4f, 0.5f, 0.6f, 1};
    UtilsScene::SetTextAlpha(text, 0.25f);
    UtilsScene::SetImageAlpha(image, 0.75f);
    EXPECT_EQ(text->Color, glm::vec4(0.1f, 0.2f, 0.3f, 0.25f));
    EXPECT_EQ(image->Color, glm::vec4(0.4f, 0.5f, 0.6f, 0.75f));
    // A null target is accepted; the test passes here if the calls simply return.
    UtilsScene::SetTextAlpha(nullptr, 0.5f);
    UtilsScene::SetImageAlpha(nullptr, 0.5f);
}

}  // namespace
}  // namespace rc::test
