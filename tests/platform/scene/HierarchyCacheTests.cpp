/*
 * Checks that answers kept about the hierarchy stay equal to answers worked out anew. A table of
 * changes runs in order on one small tree; after each change three long-lived searches are
 * compared with fresh walks, and the activity of the named objects with a climb through their
 * parents. Each step builds on the state left by the one before.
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

// The active flags from the object up to its root, read afresh.
bool ActiveUpToTheRoot(const SceneObject* o) {
    // A single inactive object on the way up decides the answer: with Top off, A1 counts as
    // inactive though its own flag is still on. A null object would give true, so callers filter
    // nulls out first.
    for (; o; o = o->Parent())
        if (!o->ActiveSelf()) return false;
    return true;
}

// Markers by id, so that a mismatch reads as two lists of numbers.
std::vector<int> Ids(const std::vector<Marker*>& markers) {
    std::vector<int> ids;
    for (const Marker* m : markers) ids.push_back(m->Id);
    return ids;
}

class HierarchyCacheTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTypes<Probe, Marker>(); }
    Marker* Mark(SceneObject* o, int id) {
        auto* m = o->AddComponent<Marker>();
        m->Id = id;
        return m;
    }
    Scene scene;
};

// After every change the kept answers must be what a fresh look finds: the searches' lists (active
// only and inactive included, from two roots, in the same order) and each object's activity.
TEST_F(HierarchyCacheTest, KeptAnswersMatchAFreshLookThroughEveryKindOfChange) {
    // Top sits above the root that is searched, so activity can change from outside the searched
    // subtree without a change to Root's own flag.
    SceneObject* top = scene.CreateObject("Top");
    SceneObject* root = scene.CreateObject("Root", top);
    SceneObject* a = scene.CreateObject("A", root);
    SceneObject* b = scene.CreateObject("B", root);
    SceneObject* a1 = scene.CreateObject("A1", a);
    Mark(root, 1);
    Marker* m2 = Mark(a, 2);
    Mark(a1, 3);
    Mark(b, 4);
    auto tmpl = Template::FromJson(
        {{"root",
          {{"name", "T"},
           {"components", {{{"type", "TestMarker"}, {"Id", 20}}}},
           {"children",
            {{{"name", "T1"}, {"active", false}, {"components", {{{"type", "TestMarker"}, {"Id", 21}}}}}}}}}},
        "t", "t.json", nullptr);
    SceneObject* made = nullptr;

    // The steps around "new parent deactivated" move A1 between B, which is off, and A, which is
    // on. A1's own flag stays on throughout, so its activity has to follow from the move alone:
    // off under B, on under A, off again, then on once B returns.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"nothing changed", [] {}},
        {"component added", [&] { Mark(a1, 5); }},
        {"object added", [&] { Mark(scene.CreateObject("C", root), 6); }},
        {"child deactivated", [&] { a->SetActive(false); }},
        {"child reactivated", [&] { a->SetActive(true); }},
        {"ancestor of the root deactivated", [&] { top->SetActive(false); }},
        {"ancestor of the root reactivated", [&] { top->SetActive(true); }},
        {"reparented", [&] { a1->SetParent(b); }},
        {"new parent deactivated", [&] { b->SetActive(false); }},
        {"moved from an inactive parent to an active one", [&] { a1->SetParent(a); }},
        {"moved back under the inactive one", [&] { a1->SetParent(b); }},
        {"parent reactivated", [&] { b->SetActive(true); }},
        {"reordered", [&] { b->SetSiblingIndex(0); }},
        {"moved out from under the root", [&] { b->SetParent(top); }},
        {"moved back", [&] { b->SetParent(root); }},
        {"template with an inactive part", [&] { made = scene.Instantiate(*tmpl, a); }},
        {"component destroyed (still there until the frame ends)", [&] { scene.Destroy(m2); }},
        {"object destroyed", [&] { scene.Destroy(made); }},
        {"frame end removes them",
         [&] {
             // Destroyed objects stay in the scene until a frame ends, so the step before this one
             // can still read made and its child.
             scene.Frame(1.0f / 60.0f);
             // The object is gone after that frame, and the loop below would otherwise follow a
             // dangling pointer.
             made = nullptr;
         }},
        {"component added to a new object after removal", [&] { Mark(scene.CreateObject("D", a), 7); }},
    };
    // Kept across the steps, each with the same root and flag, so that a list not renewed after a
    // change shows up.
    CachedSearch<Marker> active, all, fromA;
    for (const auto& [what, change] : steps) {
        change();
        SCOPED_TRACE(what);
        EXPECT_EQ(Ids(active.Get(*root)), Ids(root->GetComponentsInChildren<Marker>()));
        EXPECT_EQ(Ids(all.Get(*root, true)), Ids(root->GetComponentsInChildren<Marker>(true)));
        EXPECT_EQ(Ids(fromA.Get(*a)), Ids(a->GetComponentsInChildren<Marker>()));
        // The list is built again at each step, so it picks up the current value of made. Its
        // first child is the template's inactive part, which must read as inactive even while its
        // parent is active.
        for (const SceneObject* o : {top, root, a, b, a1, made, made ? made->Children().front() : nullptr})
            if (o) {
                EXPECT_EQ(o->ActiveInHierarchy(), ActiveUpToTheRoot(o)) << o->Name();
            }
    }
    // The same search object asked about another root, or with the other flag, walks that one.
    EXPECT_EQ(Ids(active.Get(*b)), Ids(b->GetComponentsInChildren<Marker>()));
    EXPECT_EQ(Ids(active.Get(*b, true)), Ids(b->GetComponentsInChildren<Marker>(true)));
}

}  // namespace
}  // namespace rc::test
