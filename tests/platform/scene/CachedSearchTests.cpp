/*
 * Compares searches that keep their result lists with fresh walks of the same tree. A small scene
 * is built once, then a table of changes is run in order, each on the state the last one left, and
 * the lists are compared after each change. The expected lists come from the walk itself, so the
 * steps need no hand-written results.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TestComponents.h"
#include "platform/scene/CachedSearch.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"

namespace rc::test {
namespace {

// Markers by id, so that a mismatch reads as two lists of numbers.
std::vector<int> Ids(const std::vector<Marker*>& markers) {
    std::vector<int> ids;
    for (const Marker* m : markers) ids.push_back(m->Id);
    return ids;
}

class CachedSearchTest : public ::testing::Test {
protected:
    // The template names its components by registered type, so registration has to come before
    // Template::FromJson.
    void SetUp() override { RegisterTypes<Probe, Marker>(); }
    Marker* Mark(SceneObject* o, int id) {
        auto* m = o->AddComponent<Marker>();
        m->Id = id;
        return m;
    }
    Scene scene;
};

// After every change the kept lists (active only and inactive included, from two roots) must be
// what a fresh walk finds, in the same order.
TEST_F(CachedSearchTest, ListsMatchAFreshWalkThroughEveryKindOfChange) {
    SceneObject* top = scene.CreateObject("Top");
    SceneObject* root = scene.CreateObject("Root", top);
    SceneObject* a = scene.CreateObject("A", root);
    SceneObject* b = scene.CreateObject("B", root);
    SceneObject* a1 = scene.CreateObject("A1", a);
    Mark(root, 1);
    Marker* m2 = Mark(a, 2);
    Mark(a1, 3);
    Mark(b, 4);
    // The template holds marker 20 on its root and marker 21 on an inactive child, so a search for
    // active objects and one that includes inactive ones must differ once it is instantiated.
    auto tmpl = Template::FromJson(
        {{"root",
          {{"name", "T"},
           {"components", {{{"type", "TestMarker"}, {"Id", 20}}}},
           {"children",
            {{{"name", "T1"}, {"active", false}, {"components", {{{"type", "TestMarker"}, {"Id", 21}}}}}}}}}},
        "t", "t.json", nullptr);
    SceneObject* made = nullptr;

    // Order matters, as steps undo or use earlier ones. The markers under root start as 1, 2, 3, 4
    // in depth-first order; adding 5 to A1 gives 1, 2, 3, 5, 4, and deactivating A leaves 1, 4, 6
    // for the active search.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"nothing changed", [] {}},
        {"component added", [&] { Mark(a1, 5); }},
        {"object added", [&] { Mark(scene.CreateObject("C", root), 6); }},
        {"child deactivated", [&] { a->SetActive(false); }},
        {"child reactivated", [&] { a->SetActive(true); }},
        {"ancestor of the root deactivated", [&] { top->SetActive(false); }},
        {"ancestor of the root reactivated", [&] { top->SetActive(true); }},
        {"reparented", [&] { a1->SetParent(b); }},
        {"reordered", [&] { b->SetSiblingIndex(0); }},
        {"moved out from under the root", [&] { b->SetParent(top); }},
        {"moved back", [&] { b->SetParent(root); }},
        {"template with an inactive part", [&] { made = scene.Instantiate(*tmpl, a); }},
        {"component destroyed (still there until the frame ends)", [&] { scene.Destroy(m2); }},
        {"object destroyed", [&] { scene.Destroy(made); }},
        {"frame end removes them", [&] { scene.Frame(1.0f / 60.0f); }},
        {"component added to a new object after removal", [&] { Mark(scene.CreateObject("D", a), 7); }},
    };
    // These live outside the loop so that their lists carry over from step to step. Created inside
    // it, they would start empty each time and could not show a stale list.
    CachedSearch<Marker> active, all, fromA;
    for (const auto& [what, change] : steps) {
        change();
        SCOPED_TRACE(what);
        EXPECT_EQ(Ids(active.Get(*root)), Ids(root->GetComponentsInChildren<Marker>()));
        EXPECT_EQ(Ids(all.Get(*root, true)), Ids(root->GetComponentsInChildren<Marker>(true)));
        EXPECT_EQ(Ids(fromA.Get(*a)), Ids(a->GetComponentsInChildren<Marker>()));
    }
    // The same search object asked about another root, or with the other flag, walks that one.
    EXPECT_EQ(Ids(active.Get(*b)), Ids(b->GetComponentsInChildren<Marker>()));
    EXPECT_EQ(Ids(active.Get(*b, true)), Ids(b->GetComponentsInChildren<Marker>(true)));
}

}  // namespace
}  // namespace rc::test
