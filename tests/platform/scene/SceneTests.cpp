/*
 * Exercises the scene as a whole: hook order, systems, destruction and handles, searches,
 * templates, transforms, time, routines and events. Tests build objects directly or from JSON
 * templates, drive them with Frame, and read what happened from a journal shared by the probe
 * components or from a log kept by the routine fixture. Since Awake and OnEnable run as soon as a
 * component is added to an active object, several tests clear the journal before the part they
 * measure.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"

namespace rc::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

class SceneTest : public ::testing::Test {
protected:
    // The journal is reached through a static function and outlives a single test, so it is
    // emptied here; otherwise entries from an earlier test would show up in the next one.
    void SetUp() override {
        RegisterTypes<Probe, Relay, Marker>();
        Probe::Journal().clear();
    }
    std::vector<std::string>& J() { return Probe::Journal(); }
    std::shared_ptr<Template> Load(const nlohmann::json& doc) {
        return Template::FromJson(doc, "t", "t.json", nullptr);
    }
    Scene scene;
};

TEST_F(SceneTest, HooksRunInFrameOrder) {
    SceneObject* o = scene.CreateObject("A");
    auto* p = o->AddComponent<Probe>();
    p->Tag = "a";  // set after Awake/OnEnable, which ran with the default tag
    J().clear();
    scene.GetTime().timeScale = 1.0f;
    scene.Frame(0.02f);  // exactly one physics step
    EXPECT_EQ(J(), (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(SceneTest, SystemsAreFoundByTheirExactType) {
    // Two types with the same layout, so that only the type itself can tell them apart.
    struct Clock {
        int id;
    };
    struct Dice {
        int id;
    };
    Clock a{1}, b{2};
    Dice d{3};
    EXPECT_EQ(scene.System<Clock>(), nullptr);
    // The scene returns the very address it was given, so the systems must outlive their use; here
    // they are locals of the test.
    scene.Provide(&a);
    scene.Provide(&d);
    EXPECT_EQ(scene.System<Clock>(), &a);
    EXPECT_EQ(scene.System<const Clock>(), &a);  // a type's const form names the same system
    EXPECT_EQ(scene.System<Dice>(), &d);
    scene.Provide(&b);  // a later one of the same type takes the place
    EXPECT_EQ(scene.System<Clock>(), &b);
    // The type has to be spelled out, as it cannot be deduced from nullptr. This empties the place
    // of Clock and leaves Dice alone.
    scene.Provide<Clock>(nullptr);
    EXPECT_EQ(scene.System<Clock>(), nullptr);
    EXPECT_EQ(scene.System<Dice>(), &d);
}

TEST_F(SceneTest, AwakeOfAllBeforeAnyStartAndInactiveWaits) {
    auto t = Load({{"root",
                    {{"name", "R"},
                     {"components", {{{"type", "TestProbe"}, {"Tag", "r"}}}},
                     {"children",
                      {{{"name", "C"}, {"components", {{{"type", "TestProbe"}, {"Tag", "c"}}}}},
                       {{"name", "Off"},
                        {"active", false},
                        {"components", {{{"type", "TestProbe"}, {"Tag", "off"}}}}}}}}}});
    SceneObject* root = scene.Instantiate(*t);
    // The tags are already in place here, so template fields are set before Awake, unlike with
    // AddComponent, where a tag can be set only afterwards.
    EXPECT_EQ(J(), (std::vector<std::string>{"r.Awake", "r.OnEnable", "c.Awake", "c.OnEnable"}));
    J().clear();
    // A frame of 0.001 s is shorter than the 0.02 s physics step, so no FixedUpdate appears in the
    // list.
    scene.Frame(0.001f);
    EXPECT_EQ(J(), (std::vector<std::string>{"r.Start", "c.Start", "r.Update", "c.Update", "r.LateUpdate",
                                             "c.LateUpdate"}));
    J().clear();
    // Activation runs Awake and OnEnable inside the call, without waiting for a frame.
    root->FindChild("Off")->SetActive(true);
    EXPECT_EQ(J(), (std::vector<std::string>{"off.Awake", "off.OnEnable"}));
}

// An unregistered subclass of a hookless type, which answers to its base's registered type.
class Ticker : public Marker {
public:
    void FixedUpdate() override { Probe::Journal().push_back("ticker.FixedUpdate"); }
    void Update() override { Probe::Journal().push_back("ticker.Update"); }
    void LateUpdate() override { Probe::Journal().push_back("ticker.LateUpdate"); }
};

// The scene calls only the hooks a class has, so each class must be seen with the hooks it
// brings itself or inherits, in creation order within each pass.
TEST_F(SceneTest, FrameHooksReachEveryClassThatHasThem) {
    SceneObject* o = scene.CreateObject("A");
    o->AddComponent<Marker>();
    o->AddComponent<Ticker>();
    // Relay sits on a child but is created before the Probe on the parent. A walk of the tree
    // would reach the Probe first, so the expected order proves that creation order decides.
    scene.CreateObject("B", o)->AddComponent<Relay>()->Tag = "relay";
    o->AddComponent<Probe>()->Tag = "probe";
    scene.GetTime().timeScale = 1.0f;
    scene.Frame(0.02f);  // Starts, then exactly one physics step
    J().clear();
    scene.Frame(0.02f);
    EXPECT_EQ(J(), (std::vector<std::string>{"ticker.FixedUpdate", "relay.FixedUpdate", "probe.FixedUpdate",
                                             "ticker.Update", "relay.Update", "probe.Update",
                                             "ticker.LateUpdate", "relay.LateUpdate", "probe.LateUpdate"}));
}

TEST_F(SceneTest, DisabledComponentGetsNoFrameHooks) {
    SceneObject* o = scene.CreateObject("A");
    auto* p = o->AddComponent<Probe>();
    scene.Frame(kDt);
    p->SetEnabled(false);
    // Cleared after SetEnabled, so whatever disabling itself records does not count as a frame
    // hook.
    J().clear();
    scene.Frame(kDt);
    EXPECT_TRUE(J().empty());
    o->SetActive(true);
    p->SetEnabled(true);
    EXPECT_EQ(J().back(), "probe.OnEnable");
}

TEST_F(SceneTest, DestroyMarksThenRemovesAtFrameEnd) {
    SceneObject* a = scene.CreateObject("A");
    SceneObject* child = scene.CreateObject("B", a);
    auto* p = child->AddComponent<Probe>();
    // One handle for each kind of target: the object destroyed directly, its child, and a
    // component on that child. All three must empty together.
    Ref<SceneObject> ra(a), rb(child);
    Ref<Probe> rp(p);
    scene.Frame(kDt);
    J().clear();
    scene.Destroy(a);
    EXPECT_TRUE(ra);  // still there until the end of the frame
    EXPECT_TRUE(a->IsDestroyed() && child->IsDestroyed());
    // The destroyed objects go at the end of this frame, and their probe must get no Update before
    // that.
    scene.Frame(kDt);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rp);
    EXPECT_EQ(rp.Get(), nullptr);
    EXPECT_EQ(J(),
              (std::vector<std::string>{"probe.OnDisable", "probe.OnDestroy"}));  // no Update once marked
    EXPECT_EQ(scene.Roots().size(), 0u);
}

TEST_F(SceneTest, HandleOfReusedSlotStaysEmpty) {
    SceneObject* a = scene.CreateObject("A");
    Ref<SceneObject> ra(a);
    scene.Destroy(a);
    scene.Frame(kDt);
    SceneObject* b = scene.CreateObject("B");  // likely reuses the slot
    // Holds whether or not the slot is reused: the old handle must not start pointing at the new
    // object.
    EXPECT_FALSE(ra);
    EXPECT_TRUE(Ref<SceneObject>(b));
}

TEST_F(SceneTest, SearchesWalkDepthFirstInChildOrderOverActiveObjects) {
    auto t =
        Load({{"root",
               {{"name", "R"},
                {"children",
                 {{{"name", "A"},
                   {"components", {{{"type", "TestMarker"}, {"Id", 1}}}},
                   {"children", {{{"name", "A1"}, {"components", {{{"type", "TestMarker"}, {"Id", 2}}}}}}}},
                  {{"name", "B"}, {"active", false}, {"components", {{{"type", "TestMarker"}, {"Id", 3}}}}},
                  {{"name", "C"}, {"components", {{{"type", "TestMarker"}, {"Id", 4}}}}}}}}}});
    SceneObject* root = scene.Instantiate(*t);
    auto ids = [](const std::vector<Marker*>& v) {
        std::vector<int> out;
        for (auto* m : v) out.push_back(m->Id);
        return out;
    };
    EXPECT_EQ(ids(root->GetComponentsInChildren<Marker>()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(ids(root->GetComponentsInChildren<Marker>(true)), (std::vector<int>{1, 2, 3, 4}));
    // Root has no marker of its own, so the first hit in depth-first order is the one on A.
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->Id, 1);
    // The search upwards starts at the object itself: A1 answers with its own 2, not with A's 1.
    EXPECT_EQ(root->FindPath("A/A1")->GetComponentInParent<Marker>()->Id, 2);
    EXPECT_EQ(root->GetComponent<Marker>(), nullptr);
}

// A subclass that keeps its base's registered type, and one that is also of a second, non-component
// type: lookups must answer by each component's own class, however the earlier ones went.
class SubMarker : public Marker {};
// The virtual destructor makes the type polymorphic, which a dynamic_cast to or from it needs.
struct Tagged {
    virtual ~Tagged() = default;
};
class TaggedMarker : public Marker, public Tagged {};

TEST_F(SceneTest, LookupsAnswerByEachComponentsOwnClass) {
    SceneObject* o = scene.CreateObject("O");
    auto* plain = o->AddComponent<Marker>();
    auto* sub = o->AddComponent<SubMarker>();
    auto* tagged = o->AddComponent<TaggedMarker>();
    for (int round = 0; round < 2; ++round) {  // the second round answers from what the first learnt
        // All three components are Markers, and the first one added wins.
        EXPECT_EQ(o->GetComponent<Marker>(), plain);
        EXPECT_EQ(o->GetComponent<SubMarker>(), sub);
        EXPECT_EQ(o->GetComponent<TaggedMarker>(), tagged);
        // Tagged is a second base, so its address inside the object may differ from the
        // component's; the lookup must return the adjusted pointer.
        EXPECT_EQ(o->GetComponent<Tagged>(), static_cast<Tagged*>(tagged));
        EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
        EXPECT_EQ(o->GetComponentsInChildren<SubMarker>(), (std::vector<SubMarker*>{sub}));
    }
    // Inactive ancestors hide every object at or below the topmost of them.
    SceneObject* top = scene.CreateObject("R");
    top->AddComponent<Marker>()->Id = 1;
    SceneObject* a = scene.CreateObject("A", top);
    SceneObject* b = scene.CreateObject("B", a);
    b->AddComponent<Marker>()->Id = 2;
    SceneObject* c = scene.CreateObject("C", b);
    SceneObject* d = scene.CreateObject("D", c);
    // The chain is R (marker 1), A, B (marker 2), C, D. Turning C off hides C and D, and B still
    // answers 2; turning A off hides B as well, which leaves R's 1; with R off nothing is left.
    EXPECT_EQ(d->GetComponentInParent<Marker>()->Id, 2);
    c->SetActive(false);
    EXPECT_EQ(d->GetComponentInParent<Marker>()->Id, 2);
    a->SetActive(false);
    EXPECT_EQ(d->GetComponentInParent<Marker>()->Id, 1);
    top->SetActive(false);
    EXPECT_EQ(d->GetComponentInParent<Marker>(), nullptr);
}

TEST_F(SceneTest, InstantiateRemapsReferencesInsideTheTemplate) {
    auto t = Load(
        {{"root",
          {{"name", "R"},
           {"components",
            {{{"type", "TestProbe"}, {"Other", "Kid"}, {"Peer", "Kid"}, {"List", {".", "Kid"}}}}},
           {"children", {{{"name", "Kid"}, {"components", {{{"type", "TestProbe"}, {"Tag", "kid"}}}}}}}}}});
    // Two copies, because references that still led to the template or to the first copy would go
    // unnoticed with one.
    SceneObject* a = scene.Instantiate(*t);
    SceneObject* b = scene.Instantiate(*t);
    auto* pa = a->GetComponent<Probe>();
    auto* pb = b->GetComponent<Probe>();
    EXPECT_EQ(pa->Other.Get(), a->FindChild("Kid"));
    EXPECT_EQ(pb->Other.Get(), b->FindChild("Kid"));
    EXPECT_EQ(pb->Peer.Get(), b->FindChild("Kid")->GetComponent<Probe>());
    ASSERT_EQ(pb->List.size(), 2u);
    // The path "." stands for the template's root, so it must lead to the root of this copy.
    EXPECT_EQ(pb->List[0].Get(), b);
}

TEST_F(SceneTest, ReparentKeepsWorldPlacement) {
    SceneObject* p = scene.CreateObject("P");
    p->GetTransform().SetLocal({1, 2, 3}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)),
                               glm::vec3(2));
    SceneObject* c = scene.CreateObject("C");
    c->GetTransform().SetPosition({5, 5, 5});
    // Keeping the world position means solving for a new local one: (5, 5, 5) less P's (1, 2, 3)
    // is (4, 3, 2), turned back by 90 degrees (3, -4, 2), and halved for the scale (1.5, -2, 1).
    c->SetParent(p, true);
    EXPECT_NEAR(glm::distance(c->GetTransform().Position(), glm::vec3(5, 5, 5)), 0.0f, 1e-4f);
    c->SetParent(nullptr, true);
    EXPECT_NEAR(glm::distance(c->GetTransform().Position(), glm::vec3(5, 5, 5)), 0.0f, 1e-4f);
}

TEST_F(SceneTest, WorldPlacementFollowsEveryMoveOfTheAncestors) {
    // The world-to-local matrix is kept between reads; each ancestor's move must renew it.
    SceneObject* g = scene.CreateObject("G");
    SceneObject* p = scene.CreateObject("P", g);
    SceneObject* c = scene.CreateObject("C", p);
    p->GetTransform().SetLocal({1, 2, 3}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)),
                               glm::vec3(2));
    Transform& t = c->GetTransform();
    const glm::vec3 target(5, 5, 5);
    struct Move {
        SceneObject* who;
        glm::vec3 to;
    };
    // First the parent moves, then twice the grandparent, whose moves reach C only through P.
    for (const Move& m : {Move{p, {-4, 0, 1}}, Move{g, {0, 7, 0}}, Move{g, {3, -2, 1}}}) {
        t.SetPosition(target);
        EXPECT_NEAR(glm::distance(t.Position(), target), 0.0f, 1e-4f);
        m.who->GetTransform().SetLocalPosition(m.to);
        // C's local position must survive the move. After P goes to (-4, 0, 1), C lands at (0, 3,
        // 3) in the world, and P's inverse must bring that back to (1.5, -2, 1).
        EXPECT_NEAR(glm::distance(p->GetTransform().InverseTransformPoint(t.Position()), t.LocalPosition()),
                    0.0f, 1e-4f);
        // Setting the same target again needs the new inverse; with the matrix from before the
        // move, C would miss it by the distance moved.
        t.SetPosition(target);
        EXPECT_NEAR(glm::distance(t.Position(), target), 0.0f, 1e-4f);
    }
}

TEST_F(SceneTest, TimeScaleTwoGivesTwiceThePhysicsSteps) {
    scene.GetTime().timeScale = 2.0f;
    for (int i = 0; i < 60; ++i) scene.Frame(kDt);
    // 60 frames of 1/60 s at double speed make 2 s of game time, and 2 / 0.02 is 100 steps.
    EXPECT_EQ(scene.GetTime().physicsStepCount, 100u);
    EXPECT_NEAR(scene.GetTime().time, 2.0, 1e-6);
    scene.Frame(5.0f);  // clamped to a third of a second
    EXPECT_NEAR(scene.GetTime().unscaledDeltaTime, 1.0f / 3.0f, 1e-6f);
}

// Routine fixtures.
class Runner : public Component {
    RC_COMPONENT(Runner)
public:
    std::vector<std::string> log;
    // Passes through four kinds of wait in turn, logging after each, so the log shows how far the
    // routine has come.
    Routine Waits() {
        log.push_back("first");
        co_await NextFrame();
        log.push_back("frame " + std::to_string(GetScene().GetTime().frameCount));
        co_await WaitSeconds{0.1f};
        log.push_back("time");
        co_await NextPhysicsStep();
        log.push_back("physics");
        co_await EndOfFrame();
        log.push_back("end");
    }
    Routine Long() {
        co_await WaitSeconds{1.0f};
        log.push_back("late");
    }
    // Stops the routines of `target` (possibly this one) after a wait, then waits again.
    Routine Stops(Runner* target) {
        co_await WaitSeconds(0.1f);
        target->StopAllRoutines();
        log.push_back("stopped " + target->GameObject().Name());
        co_await NextFrame();
        log.push_back("after stop");
    }
    // Counts frames into a log kept outside the component, forever.
    static Routine Forever(std::vector<int>* frames) {
        for (int i = 0;; ++i) {
            frames->push_back(i);
            co_await NextFrame();
        }
    }
    Routine Ticks() {
        co_await WaitSeconds(0.1f);
        log.push_back("tick");
        co_await NextFrame();
        log.push_back("tock");
    }
};
RC_REGISTER(Runner, "TestRunner") {}

TEST_F(SceneTest, RoutineWaitsResumeAtTheirPoints) {
    SceneObject* o = scene.CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    r->StartRoutine(r->Waits());
    EXPECT_EQ(r->log, (std::vector<std::string>{"first"}));  // first step inside the call
    scene.Frame(kDt);
    EXPECT_EQ(r->log.back(), "frame 1");
    // The 0.1 s wait began in the frame before. Five frames add 5/60 s, about 0.083 s, and the
    // sixth reaches 0.1 s.
    for (int i = 0; i < 5; ++i) scene.Frame(kDt);
    EXPECT_EQ(r->log.back(), "frame 1");  // 0.083 s < 0.1 s
    scene.Frame(kDt);
    EXPECT_EQ(r->log.back(), "time");
    // A 1/60 s frame is shorter than a physics step, so some frames contain none; up to three are
    // allowed for the last two waits.
    for (int i = 0; i < 3 && r->log.back() != "end"; ++i) scene.Frame(kDt);
    EXPECT_EQ(r->log, (std::vector<std::string>{"first", "frame 1", "time", "physics", "end"}));
    EXPECT_EQ(scene.Routines().WaitingCount(), 0u);
}

TEST_F(SceneTest, RoutineEndsWithItsOwnersObject) {
    SceneObject* o = scene.CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    std::vector<int> frames;
    r->StartRoutine(Runner::Forever(&frames));
    for (int i = 0; i < 3; ++i) scene.Frame(kDt);
    ASSERT_EQ(frames.size(), 4u);  // the first step plus one per frame: it would go on forever
    scene.Destroy(o);
    // Ten more frames leave ample room for a wrongly kept routine to add to the count.
    for (int i = 0; i < 10; ++i) scene.Frame(kDt);
    EXPECT_EQ(frames.size(), 4u) << "resumed on a dead owner";
    EXPECT_EQ(scene.Routines().WaitingCount(), 0u);
}

TEST_F(SceneTest, RoutineStoppedDuringAPassNeverResumes) {
    SceneObject* a = scene.CreateObject("A");
    SceneObject* b = scene.CreateObject("B");
    auto* ra = a->AddComponent<Runner>();
    auto* rb = b->AddComponent<Runner>();
    // A is due first and stops B, which is due in the same pass; then A stops itself while it runs.
    ra->StartRoutine(ra->Stops(rb));
    rb->StartRoutine(rb->Ticks());
    ra->StartRoutine(ra->Stops(ra));
    for (int i = 0; i < 20; ++i) scene.Frame(kDt);
    // The message is evaluated only on failure, so front() is not called on an empty log.
    EXPECT_TRUE(rb->log.empty()) << rb->log.front();
    // "after stop" is missing because A's second routine stops all of A's routines, including the
    // first one, which was waiting for the next frame.
    EXPECT_EQ(ra->log, (std::vector<std::string>{"stopped B", "stopped A"}));
    EXPECT_EQ(scene.Routines().WaitingCount(), 0u);
}

TEST_F(SceneTest, RoutineWaitsGameTimeAtDoubleSpeed) {
    SceneObject* o = scene.CreateObject("R");
    auto* r = o->AddComponent<Runner>();
    scene.GetTime().timeScale = 2.0f;
    r->StartRoutine(r->Long());
    // At double speed 29 frames make about 0.967 s, still short of 1 s. The 30th gets there, and
    // one more frame allows for rounding.
    for (int i = 0; i < 29; ++i) scene.Frame(kDt);
    EXPECT_TRUE(r->log.empty());
    scene.Frame(kDt);
    scene.Frame(kDt);
    EXPECT_EQ(r->log, (std::vector<std::string>{"late"}));
}

TEST_F(SceneTest, EventsInvokeBoundOperations) {
    auto* type = TypeRegistry::Get().Find("TestProbe");
    // Asserted rather than expected, because the following lines use the pointer.
    ASSERT_NE(type, nullptr);
    ASSERT_NE(type->FindOp("Ping"), nullptr);
    SceneObject* o = scene.CreateObject("A");
    auto* p = o->AddComponent<Probe>();
    p->Tag = "x";
    Event e;
    e.Add(p, type->FindOp("Ping"));
    e.Invoke();
    EXPECT_EQ(J().back(), "x.Ping");
    scene.Destroy(o);
    scene.Frame(kDt);
    // The event still holds its entry for the removed probe, so invoking it must neither fail nor
    // add to the journal, whose last entry stays OnDestroy.
    e.Invoke();  // target gone: nothing happens
    EXPECT_EQ(J().back(), "x.OnDestroy");
}

}  // namespace
}  // namespace rc::test
