/*
 * Tests the link between scene components and the physics world, from JSON templates through to
 * contact callbacks. Objects are spawned from templates, scene.Frame advances the simulation, and
 * the tests then read transforms, the component handles into the physics world and the entries a
 * probe component recorded. Poses go both ways: dynamic bodies write to their transforms, while
 * kinematic bodies, static colliders and teleported bodies take theirs from them. The later tests
 * cover the order in which systems and components come and go, the settings file with its error
 * messages, and meshes loaded from an asset folder.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/DataError.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Template.h"
#include "platform/scene/TypeBuilder.h"

namespace rc::test {

/// Records the physics entries its object receives.
class ContactProbe : public Component {
    RC_COMPONENT(ContactProbe)
public:
    // Holds copies of the names, so an entry can be checked without going back to the other
    // object.
    struct Entry {
        std::string kind;
        std::string other;  // the other collider's object
        Collision collision;
    };
    std::vector<Entry> entries;
    bool deactivateOther = false;  // a handler that switches the other object off
    // A trigger entry has no contact data, so its Collision stays default; only the kind and the
    // name mean anything.
    void OnTriggerEnter(Collider& other) override {
        entries.push_back({"trigger", other.GameObject().Name(), {}});
        // Runs inside the callback, after the entry is stored, so the object is switched off while
        // the contact is still being delivered.
        if (deactivateOther) other.GameObject().SetActive(false);
    }
    void OnCollisionEnter(const Collision& c) override {
        entries.push_back({"collision", c.collider->GameObject().Name(), c});
        if (deactivateOther) c.collider->GameObject().SetActive(false);
    }
};

// The string is the "type" by which the templates below ask for the probe. The body is empty, so
// deactivateOther is set from code and not from JSON.
RC_REGISTER(ContactProbe, "PhysicsContactProbe") {}

namespace {

// The frame length passed to scene.Frame, which Run also uses to turn seconds into frames.
constexpr float kStep = 0.02f;

class PhysicsSystemTest : public ::testing::Test {
protected:
    // Has to come before any Spawn, since a template can only name component types that are
    // registered.
    void SetUp() override { RegisterTypes<ContactProbe>(); }
    Scene scene;
    // Declared after scene because it is built from it; members are destroyed in reverse, so the
    // system also goes first.
    PhysicsSystem physics{scene};

    // Parses and instantiates in one go. The null last argument means there is no asset folder, so
    // these templates cannot refer to asset files.
    SceneObject* Spawn(const nlohmann::json& root) {
        auto t = Template::FromJson({{"root", root}}, "t", "t.json", nullptr);
        return scene.Instantiate(*t);
    }
    // Size is the full extent here, not half of it: a box 1 high centred at y = -0.5 has its top
    // at y = 0, and the resting heights below count from there.
    SceneObject* Floor() {
        return Spawn(
            {{"name", "Floor"},
             {"position", {0, -0.5, 0}},
             {"components",
              {{{"type", "BoxCollider"}, {"Size", {40, 1, 40}}}, {{"type", "PhysicsContactProbe"}}}}});
    }
    // The frozen axes keep the ball in the plane of x and y, turning about z only. It carries a
    // probe, so contacts can be read from its side as well.
    SceneObject* Ball(glm::vec3 at, float radius = 0.5f) {
        return Spawn({{"name", "Ball"},
                      {"position", {at.x, at.y, at.z}},
                      {"components",
                       {{{"type", "Rigidbody"},
                         {"FreezePositionZ", true},
                         {"FreezeRotationX", true},
                         {"FreezeRotationY", true}},
                        {{"type", "SphereCollider"}, {"Radius", radius}},
                        {{"type", "PhysicsContactProbe"}}}}});
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest whole frame; without it a quotient such as 0.2 / 0.02
        // could land just under 10 and lose a frame.
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) scene.Frame(kStep);
    }
};

TEST_F(PhysicsSystemTest, BallFallsRestsAndBothObjectsHearTheCollisionOnce) {
    SceneObject* floor = Floor();
    SceneObject* ball = Ball({0.0f, 2.5f, 0.0f});
    Run(2.0f);
    EXPECT_NEAR(ball->GetTransform().Position().y, 0.5f, 0.02f);  // pose written back

    const auto& onBall = ball->GetComponent<ContactProbe>()->entries;
    const auto& onFloor = floor->GetComponent<ContactProbe>()->entries;
    // One entry although the ball goes on lying on the floor: only the start of a contact is
    // reported, not each step of it.
    ASSERT_EQ(onBall.size(), 1u);
    ASSERT_EQ(onFloor.size(), 1u);
    EXPECT_EQ(onBall[0].kind, "collision");
    EXPECT_EQ(onBall[0].other, "Floor");
    EXPECT_EQ(onFloor[0].other, "Ball");
    const Collision& seenByBall = onBall[0].collision;
    const Collision& seenByFloor = onFloor[0].collision;
    EXPECT_EQ(seenByBall.gameObject.Get(), floor);
    EXPECT_EQ(seenByFloor.gameObject.Get(), ball);
    // The floor has no Rigidbody, so the ball is told of a null one, while the floor is told of
    // the ball's.
    EXPECT_EQ(seenByBall.rigidbody.Get(), nullptr);
    EXPECT_EQ(seenByFloor.rigidbody.Get(), ball->GetComponent<Rigidbody>());
    // Normals point from the other object toward the receiver; velocities are the other's minus the
    // receiver's.
    EXPECT_NEAR(seenByBall.normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(seenByFloor.normal.y, -1.0f, 1e-3f);
    // The ball's underside falls 2 m, from 2.5 - 0.5 to 0, giving sqrt(2 * 9.81 * 2), about 6.26.
    // The floor is at rest, so floor minus ball is positive. The tolerance leaves room for whole
    // steps, each of which adds about 0.2 to the speed.
    EXPECT_NEAR(seenByBall.relativeVelocity.y, std::sqrt(2.0f * 9.81f * 2.0f), 0.35f);
    EXPECT_NEAR(seenByFloor.relativeVelocity.y, -seenByBall.relativeVelocity.y, 1e-5f);
    EXPECT_NEAR(seenByBall.point.y, 0.0f, 0.05f);
}

TEST_F(PhysicsSystemTest, TriggerEntryReachesBothObjectsAndTheRigidbodyObject) {
    // The ball's collider sits on a child of the rigidbody's object.
    Spawn({{"name", "Goal"},
           {"components",
            {{{"type", "BoxCollider"}, {"IsTrigger", true}, {"Size", {2, 0.5, 2}}},
             {{"type", "PhysicsContactProbe"}}}}});
    SceneObject* ball =
        Spawn({{"name", "Ball"},
               {"position", {0, 2, 0}},
               {"components", {{{"type", "Rigidbody"}}, {{"type", "PhysicsContactProbe"}}}},
               {"children",
                {{{"name", "Shell"},
                  {"position", {0.1, 0, 0}},
                  {"components",
                   {{{"type", "SphereCollider"}, {"Radius", 0.25}}, {{"type", "PhysicsContactProbe"}}}}}}}});
    SceneObject* goal = scene.Find("Goal");
    SceneObject* shell = ball->FindChild("Shell");
    Run(1.5f);
    // A free fall of 1.5 s covers about 11 m from y = 2; a goal that acted as a solid would have
    // stopped the ball near its top.
    EXPECT_LT(ball->GetTransform().Position().y, -5.0f);  // it went through
    EXPECT_NEAR(shell->GetTransform().Position().x, 0.1f, 1e-4f);
    const auto& onGoal = goal->GetComponent<ContactProbe>()->entries;
    // A single entry, naming the child that holds the collider, even though two objects on the
    // ball's side carry probes.
    ASSERT_EQ(onGoal.size(), 1u);
    EXPECT_EQ(onGoal[0].kind, "trigger");
    EXPECT_EQ(onGoal[0].other, "Shell");
    // The collider's own object and the object of its rigidbody both receive the entry, once each.
    for (SceneObject* o : {shell, ball}) {
        const auto& got = o->GetComponent<ContactProbe>()->entries;
        ASSERT_EQ(got.size(), 1u) << o->Name();
        EXPECT_EQ(got[0].kind, "trigger");
        EXPECT_EQ(got[0].other, "Goal");
    }
}

TEST_F(PhysicsSystemTest, HandlersMayDeactivateTheOtherObject) {
    // Whichever side hears first switches the other off; the other side then hears nothing.
    SceneObject* floor = Floor();
    SceneObject* ball = Ball({0.0f, 1.0f, 0.0f});
    floor->GetComponent<ContactProbe>()->deactivateOther = true;
    ball->GetComponent<ContactProbe>()->deactivateOther = true;
    Run(1.0f);
    // Exactly one of the two is off. Which one depends on the order of delivery, so the test works
    // it out instead of assuming it.
    EXPECT_NE(floor->ActiveSelf(), ball->ActiveSelf());
    SceneObject* off = floor->ActiveSelf() ? ball : floor;
    SceneObject* on = floor->ActiveSelf() ? floor : ball;
    EXPECT_TRUE(off->GetComponent<ContactProbe>()->entries.empty());
    EXPECT_EQ(on->GetComponent<ContactProbe>()->entries.size(), 1u);
    // An inactive object's collider has no counterpart in the physics world, which leaves the
    // count below at the one still active.
    EXPECT_EQ(off->GetComponent<Collider>()->Handle(), nullptr);
    EXPECT_EQ(physics.World().ColliderCount(), 1);
}

TEST_F(PhysicsSystemTest, KinematicFollowsItsTransformAndStaticsFollowTheirs) {
    SceneObject* pusher =
        Spawn({{"name", "Pusher"},
               {"position", {-2, 0.5, 0}},
               {"components", {{{"type", "Rigidbody"}, {"IsKinematic", true}}, {{"type", "BoxCollider"}}}}});
    SceneObject* ball = Ball({0.0f, 0.5f, 0.0f}, 0.3f);
    // There is no floor in this test, so with gravity on the ball would drop out of the pusher's
    // path.
    ball->GetComponent<Rigidbody>()->UseGravity = false;
    for (int i = 1; i <= 40; ++i) {
        // 0.1 per frame of 0.02 s makes 5 m/s, which is why the pushed ball is expected to move
        // faster than 4.
        pusher->GetTransform().SetPosition({-2.0f + 0.1f * i, 0.5f, 0.0f});
        scene.Frame(kStep);
    }
    // Reads the body and not the transform, to show that the body has reached the last target by
    // the end of that same frame.
    EXPECT_NEAR(pusher->GetComponent<Rigidbody>()->Handle()->Position().x, 2.0f, 1e-4f);
    EXPECT_GT(ball->GetTransform().Position().x, 2.5f);  // pushed ahead
    EXPECT_GT(ball->GetComponent<Rigidbody>()->Velocity().x, 4.0f);

    // A static collider moved by its transform is found at its new place.
    SceneObject* post =
        Spawn({{"name", "Post"}, {"position", {10, 0, 0}}, {"components", {{{"type", "BoxCollider"}}}}});
    Collider* out[4];
    // No frame has run since the post was spawned: its collider is in the world as soon as it is
    // instantiated.
    EXPECT_EQ(physics.OverlapSphere({10.0f, 0.0f, 0.0f}, 0.1f, out, 4), 1);
    post->GetTransform().SetPosition({20.0f, 0.0f, 0.0f});
    scene.Frame(kStep);
    EXPECT_EQ(physics.OverlapSphere({10.0f, 0.0f, 0.0f}, 0.1f, out, 4), 0);
    ASSERT_EQ(physics.OverlapSphere({20.0f, 0.0f, 0.0f}, 0.1f, out, 4), 1);
    // The system's queries hand back scene components, unlike those of the physics world, which
    // return its own colliders.
    EXPECT_EQ(out[0], post->GetComponent<BoxCollider>());
}

TEST_F(PhysicsSystemTest, MovingADynamicBodysTransformTeleportsIt) {
    SceneObject* ball = Ball({0.0f, 5.0f, 0.0f});
    Run(0.2f);
    ball->GetTransform().SetPosition({3.0f, 10.0f, 0.0f});
    // Read before the frame, since the expected position builds on it: the teleport keeps the
    // velocity, gravity is added first, and the new velocity then moves the body. After ten steps
    // vy is about -1.96, so the ball ends near 10 - 2.16 * 0.02 = 9.957.
    const float vy = ball->GetComponent<Rigidbody>()->Velocity().y;
    scene.Frame(kStep);
    EXPECT_NEAR(ball->GetTransform().Position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(ball->GetTransform().Position().y, 10.0f + (vy - 9.81f * kStep) * kStep, 1e-4f);
}

TEST_F(PhysicsSystemTest, FieldsScaleAndSwitchesTakeEffect) {
    Floor();
    // A sphere of radius 0.5 on an object scaled by 2 rests at height 1.
    SceneObject* big = Ball({0.0f, 3.0f, 0.0f});
    // Set after the object was spawned, so the collider has to pick up a change of scale and not
    // just its initial value: 0.5 * 2 gives radius 1.
    big->GetTransform().SetLocalScale(glm::vec3(2.0f));
    // A capsule lying along x (radius 0.25, length 2) rests at height 0.25 without rolling off its side.
    SceneObject* log =
        Spawn({{"name", "Log"},
               {"position", {5, 2, 0}},
               {"components",
                {{{"type", "Rigidbody"}, {"Mass", 3}},
                 {{"type", "CapsuleCollider"}, {"Radius", 0.25}, {"Height", 2}, {"Direction", 0}}}}});
    Run(2.0f);
    EXPECT_NEAR(big->GetTransform().Position().y, 1.0f, 0.02f);
    EXPECT_NEAR(log->GetTransform().Position().y, 0.25f, 0.02f);
    const Aabb logBox = log->GetComponent<Collider>()->Bounds();
    // The full length of 2 lies along x, which shows that Direction 0 means the x axis and that
    // Height includes the caps.
    EXPECT_NEAR(logBox.max.x - logBox.min.x, 2.0f, 0.02f);
    EXPECT_FLOAT_EQ(log->GetComponent<Rigidbody>()->Handle()->Mass(), 3.0f);

    // Turning the floor into a trigger lets the balls fall; a disabled collider is gone at once.
    scene.Find("Floor")->GetComponent<BoxCollider>()->IsTrigger = true;
    log->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(log->GetComponent<Collider>()->Handle(), nullptr);
    // Half a second is a drop of about 1.27, enough to carry the big ball from 1 to below 0. The
    // log falls as well: its body stays on without a collider.
    Run(0.5f);
    EXPECT_LT(big->GetTransform().Position().y, 0.0f);
    EXPECT_LT(log->GetTransform().Position().y, 0.0f);
}

TEST_F(PhysicsSystemTest, RigidbodyAddedLaterTakesOverTheColliders) {
    SceneObject* box =
        Spawn({{"name", "Crate"}, {"position", {0, 3, 0}}, {"components", {{{"type", "BoxCollider"}}}}});
    Run(0.2f);
    EXPECT_FLOAT_EQ(box->GetTransform().Position().y, 3.0f);  // static so far
    auto* rb = box->AddComponent<Rigidbody>();
    // Checked before any frame runs, so the collider must find its new body as soon as the
    // component is added.
    EXPECT_EQ(box->GetComponent<Collider>()->AttachedRigidbody(), rb);
    Run(0.2f);
    EXPECT_LT(box->GetTransform().Position().y, 3.0f);
    rb->SetEnabled(false);  // its collider becomes static where it is
    // Taken once the body is off; the collider's bounds must still be centred at this height after
    // ten more frames.
    const float y = box->GetTransform().Position().y;
    Run(0.2f);
    EXPECT_EQ(box->GetComponent<Collider>()->AttachedRigidbody(), nullptr);
    EXPECT_NEAR(box->GetComponent<Collider>()->Bounds().Center().y, y, 1e-5f);
}

TEST_F(PhysicsSystemTest, ColliderFollowsTheBodyOfItsNewParent) {
    // Reparenting changes no body's membership, only the hierarchy the collider looks up.
    SceneObject* ball = Ball({0, 3, 0});
    SceneObject* crate =
        Spawn({{"name", "Crate"}, {"position", {2, 3, 0}}, {"components", {{{"type", "BoxCollider"}}}}});
    auto* collider = crate->GetComponent<Collider>();
    Run(0.1f);
    EXPECT_EQ(collider->AttachedRigidbody(), nullptr);
    crate->SetParent(ball);
    Run(0.1f);
    EXPECT_EQ(collider->AttachedRigidbody(), ball->GetComponent<Rigidbody>());
    // Back at the root there is no rigidbody above the crate, so its collider has to become static
    // again.
    crate->SetParent(nullptr);
    Run(0.1f);
    EXPECT_EQ(collider->AttachedRigidbody(), nullptr);
}

TEST(PhysicsSystemLifetime, SystemMayGoBeforeItsComponentsAndComeAfterThem) {
    Scene scene;
    auto ball = Template::FromJson(
        {{"root", {{"name", "B"}, {"components", {{{"type", "Rigidbody"}}, {{"type", "SphereCollider"}}}}}}},
        "t", "t.json", nullptr);
    scene.Instantiate(*ball);
    {
        PhysicsSystem physics(scene);  // adopts the ball made before it
        EXPECT_EQ(physics.World().BodyCount(), 1);
        EXPECT_EQ(physics.World().ColliderCount(), 1);
        scene.Frame(kStep);
    }
    // The component outlives the system, so its handle must be cleared and not left pointing into
    // a world that is gone.
    EXPECT_EQ(scene.FindObjectOfType<Rigidbody>()->Handle(), nullptr);
    scene.Frame(kStep);  // no system: nothing to do
    {
        auto physics = std::make_unique<PhysicsSystem>(scene);
        scene.Frame(kStep);
        scene.Destroy(scene.Roots()[0]);
        // The counts are read after a frame has followed the Destroy, and both the body and its
        // collider must have left the world by then.
        scene.Frame(kStep);
        EXPECT_EQ(physics->World().BodyCount(), 0);
        EXPECT_EQ(physics->World().ColliderCount(), 0);
    }
}

TEST(PhysicsSystemLifetime, ANewSystemFindsTheBodiesAfresh) {
    // The second system sits where the first one was and counts the same number of bodies, but
    // the crate's own body was switched off and another one on in between: its collider must join as a static
    // one.
    Scene scene;
    auto crate =
        Template::FromJson({{"root",
                             {{"name", "Crate"},
                              {"position", {4, 1, 0}},
                              {"components", {{{"type", "Rigidbody"}}, {{"type", "BoxCollider"}}}}}}},
                           "t", "t.json", nullptr);
    // Starts disabled, so the first system sees one body, the crate's. After the swap below the
    // second also sees one, the spare's, and the count alone cannot tell the two situations apart.
    auto spare = Template::FromJson(
        {{"root", {{"name", "B"}, {"components", {{{"type", "Rigidbody"}, {"enabled", false}}}}}}}, "t",
        "t.json", nullptr);
    SceneObject* c = scene.Instantiate(*crate);
    SceneObject* b = scene.Instantiate(*spare);
    // An optional keeps its value inside itself, so both emplace calls build a system at the same
    // address; anything remembered by address would wrongly match the second.
    std::optional<PhysicsSystem> physics;
    physics.emplace(scene);
    ASSERT_EQ(c->GetComponent<Collider>()->AttachedRigidbody(), c->GetComponent<Rigidbody>());
    physics.reset();
    // Switching components on and off leaves the hierarchy as it was.
    c->GetComponent<Rigidbody>()->SetEnabled(false);
    b->GetComponent<Rigidbody>()->SetEnabled(true);
    physics.emplace(scene);
    EXPECT_EQ(c->GetComponent<Collider>()->AttachedRigidbody(), nullptr);
    EXPECT_NEAR(c->GetComponent<Collider>()->Bounds().Center().x, 4.0f, 1e-5f);
}

TEST(PhysicsSettings, LayersIgnorePairsAndErrors) {
    Scene scene;
    PhysicsSystem physics(scene);
    ParseContext ctx("physics.json", nullptr);
    // A layer's index is its place in the list, so "Ball" is 8 and "Rod" is 9. The ignore pairs
    // mix names with a plain index to cover both forms.
    physics.LoadSettings(
        nlohmann::json::parse(
            R"({"gravity": [0, -5, 0], "substeps": 4, "bodySteps": 2, "queriesHitTriggers": false,
        "layers": ["Default", "", "", "", "", "", "", "", "Ball", "Rod"],
        "ignore": [["Ball", "Ball"], ["Rod", 0]]})"),
        ctx);
    const CollisionLayers& layers = physics.World().Layers();
    EXPECT_FALSE(layers.Collide(8, 8));
    EXPECT_FALSE(layers.Collide(9, 0));
    // Each layer appears in an ignored pair, but not with the other, so this pair must still
    // collide.
    EXPECT_TRUE(layers.Collide(8, 9));
    EXPECT_EQ(layers.FromName("Rod"), 9);
    EXPECT_EQ(physics.Substeps(), 4);
    EXPECT_EQ(physics.World().BodySteps(), 2);
    EXPECT_FALSE(physics.World().QueriesHitTriggers());
    EXPECT_EQ(physics.World().Gravity(), glm::vec3(0.0f, -5.0f, 0.0f));

    // Gives the error as its JSON pointer, a space and the message, so one comparison checks both.
    // The texts define no layers, yet the errors point at the second entry of a pair, so "Ball"
    // must still be known from the load above.
    const auto failure = [&](const char* text) {
        try {
            physics.LoadSettings(nlohmann::json::parse(text), ctx);
        } catch (const DataError& e) {
            return e.Pointer() + " " + e.Problem();
        }
        return std::string("no error");
    };
    EXPECT_EQ(failure(R"({"ignore": [["Ball", "Nope"]]})"), "/ignore/0/1 unknown layer \"Nope\"");
    EXPECT_EQ(failure(R"({"ignore": [["Ball", 40]]})"), "/ignore/0/1 layer index out of range 0..31");
    EXPECT_EQ(failure(R"({"ignore": [["Ball"]]})"), "/ignore/0 expected a pair [layerA, layerB]");
    EXPECT_EQ(failure(R"({"substeps": 0})"), "/substeps expected at least 1");
    // The lower limits differ: 0 is a valid bodySteps, while substeps has to be at least 1.
    EXPECT_EQ(failure(R"({"bodySteps": -1})"), "/bodySteps expected at least 0");
    EXPECT_EQ(failure(R"({"gravitee": 1})"), "/gravitee unknown field \"gravitee\"");
}

TEST(PhysicsMeshAsset, LoadsFromTheAssetFolderAndCollides) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time from sharing a folder.
    const fs::path root = fs::temp_directory_path() / ("rollcup_physics_mesh_" + std::to_string(::getpid()));
    fs::create_directories(root / "meshes");
    // The stream is a temporary, destroyed at the end of the statement, so the file is written out
    // and closed before the asset folder is read.
    std::ofstream(root / "meshes" / "Ramp.json")
        << R"({"vertices": [[-2, 0, -2], [2, 0, -2], [2, 0, 2], [-2, 0, 2]], "indices": [0, 2, 1, 0, 3, 2]})";
    // The only vertex has index 0, so the third index, 1, is out of range; that gives the pointer
    // /indices/2 expected below.
    std::ofstream(root / "meshes" / "Bad.json") << R"({"vertices": [[0, 0, 0]], "indices": [0, 0, 1]})";
    AssetDB assets(root);
    Scene scene;
    PhysicsSystem physics(scene);
    auto t = Template::FromJson({{"root",
                                  {{"name", "Ground"},
                                   {"scale", {2, 1, 2}},
                                   {"components", {{{"type", "MeshCollider"}, {"Mesh", "meshes/Ramp"}}}}}}},
                                "t", "t.json", &assets);
    SceneObject* ground = scene.Instantiate(*t);
    // The id is the path inside the asset folder without its extension, just as the template wrote
    // it.
    EXPECT_EQ(ground->GetComponent<MeshCollider>()->Mesh->id, "meshes/Ramp");
    // Scaled by 2: a point over (3, 0, 3) still finds the mesh under it.
    EXPECT_NEAR(
        glm::length(ground->GetComponent<Collider>()->ClosestPoint({3.0f, 1.0f, 3.0f}) - glm::vec3(3, 0, 3)),
        0.0f, 1e-4f);
    // Only parses the template and never instantiates it: the mesh is read and checked at that
    // point, and the error's pointer refers to the mesh file, not to the template.
    auto bad = [&] {
        Template::FromJson(
            {{"root", {{"name", "G"}, {"components", {{{"type", "MeshCollider"}, {"Mesh", "meshes/Bad"}}}}}}},
            "t", "t.json", &assets);
    };
    try {
        bad();
        // Without this the test would pass when nothing is thrown, because the checks sit in the
        // catch block.
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.Pointer(), "/indices/2");
        EXPECT_NE(e.Problem().find("names no vertex"), std::string::npos);
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace rc::test
