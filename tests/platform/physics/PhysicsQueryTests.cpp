/*
 * Checks the physics world's spatial queries against answers worked out by hand: sphere overlap,
 * closest point, nearest surface, raycast and bounds. The tests place colliders at known poses,
 * ask the world or the collider directly, and compare the result with plain geometry. Nothing is
 * stepped before a query, so a collider has to be findable as soon as it is created; only the mesh
 * test goes on to simulate, to see that contacts agree with the queries. Box shapes are given by
 * half extents, and a capsule's height includes both of its caps, which the expected numbers rely
 * on.
 */
#include <algorithm>
#include <cmath>
#include <set>

#include "PhysicsTestWorld.h"
#include "platform/physics/ShapeGeometry.h"

namespace rc::test {
namespace {

using PhysicsQueryTest = PhysicsTestWorld;

// Compares axis by axis, so a failure names the component that is off; the tolerance bounds each
// axis, not the length of the difference.
void ExpectVec(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Asks the same query with too little room, ample room and none, to pin down both the set of
// results and the writes to the buffer.
TEST_F(PhysicsQueryTest, OverlapSphereFillsAFixedBufferWithoutOverflow) {
    // Ten colliders in range (statics, a body, a trigger), one out of range.
    std::set<PhysicsCollider*> inRange;
    // 0.785 is about an eighth of a turn, so the boxes ring the origin at distance 2. With half
    // extents of 0.2 they reach in to at most 1.8, well inside the query radius of 2.5.
    for (int i = 0; i < 8; ++i) {
        const float a = 0.785f * i;
        inRange.insert(CreateStatic(ColliderShape::Box({0.2f, 0.2f, 0.2f}),
                                    {2.0f * std::cos(a), 2.0f * std::sin(a), 0.0f}));
    }
    // Nearest point at 1.5 - 0.3 = 1.2; the body's collider is looked up because the query reports
    // colliders, not bodies.
    inRange.insert(CreateBall({0.0f, 0.0f, 1.5f}, 0.3f)->Colliders()[0]);
    // A trigger counts here because the call leaves the trigger choice to the world's setting,
    // which starts out including them.
    inRange.insert(CreateStatic(ColliderShape::Sphere(0.5f), {0.0f, 0.0f, -2.2f}, true));
    // Nearest point at 3.2 - 0.5 = 2.7, just beyond 2.5.
    PhysicsCollider* far = CreateStatic(ColliderShape::Sphere(0.5f), {0.0f, 0.0f, 3.2f});
    // Its box meets the query's box but the sphere itself stays out of reach.
    PhysicsCollider* corner = CreateStatic(ColliderShape::Sphere(0.3f), {2.1f, 2.1f, 2.1f});

    constexpr int kGuard = 3;
    // A made-up pointer value that is only compared and never followed; any write past the five
    // allowed slots would replace it.
    PhysicsCollider* sentinel = reinterpret_cast<PhysicsCollider*>(uintptr_t{0x5a5a5a5a});
    PhysicsCollider* buffer[5 + kGuard];
    std::fill(std::begin(buffer), std::end(buffer), sentinel);
    EXPECT_EQ(world.OverlapSphere({0.0f, 0.0f, 0.0f}, 2.5f, buffer, 5), 5);
    // Going through a set shows that the five results are distinct, not one collider reported
    // several times.
    std::set<PhysicsCollider*> got(buffer, buffer + 5);
    EXPECT_EQ(got.size(), 5u);
    for (PhysicsCollider* c : got) EXPECT_TRUE(inRange.count(c));
    for (int i = 5; i < 5 + kGuard; ++i) EXPECT_EQ(buffer[i], sentinel);

    PhysicsCollider* all[16];
    const int n = world.OverlapSphere({0.0f, 0.0f, 0.0f}, 2.5f, all, 16);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(std::set<PhysicsCollider*>(all, all + n), inRange);
    EXPECT_EQ(std::count(all, all + n, far) + std::count(all, all + n, corner), 0);
    // The order is the broadphase's, the same on every call.
    PhysicsCollider* again[16];
    world.OverlapSphere({0.0f, 0.0f, 0.0f}, 2.5f, again, 16);
    EXPECT_TRUE(std::equal(all, all + n, again));
    // With no room the result is 0 although ten colliders are in reach: the return value counts
    // what was written, not what was found.
    EXPECT_EQ(world.OverlapSphere({0.0f, 0.0f, 0.0f}, 2.5f, all, 0), 0);
}

// The query ball lies inside both spheres throughout, so each change in the count comes from a
// filter and not from distance.
TEST_F(PhysicsQueryTest, OverlapSphereHonoursTriggersAndLayers) {
    PhysicsCollider* solid = CreateStatic(ColliderShape::Sphere(0.5f), {0.0f, 0.0f, 0.0f});
    PhysicsCollider* trigger = CreateStatic(ColliderShape::Sphere(0.5f), {0.5f, 0.0f, 0.0f}, true);
    solid->SetLayer(4);
    PhysicsCollider* out[4];
    EXPECT_EQ(world.OverlapSphere({0.2f, 0.0f, 0.0f}, 0.1f, out, 4), 2);
    // Changes the default for calls that pass no trigger argument; an explicit QueryTriggers
    // value, as in the later calls, overrides it.
    world.SetQueriesHitTriggers(false);
    ASSERT_EQ(world.OverlapSphere({0.2f, 0.0f, 0.0f}, 0.1f, out, 4), 1);
    EXPECT_EQ(out[0], solid);
    ASSERT_EQ(world.OverlapSphere({0.2f, 0.0f, 0.0f}, 0.1f, out, 4, 0xFFFFFFFFu, QueryTriggers::Collide), 2);
    // The mask has every bit but layer 4, which removes the solid sphere and leaves the trigger.
    ASSERT_EQ(world.OverlapSphere({0.2f, 0.0f, 0.0f}, 0.1f, out, 4, ~CollisionLayers::Bit(4),
                                  QueryTriggers::Collide),
              1);
    EXPECT_EQ(out[0], trigger);
    // No step runs in between, so disabling must take the collider out of queries at once.
    trigger->SetEnabled(false);
    EXPECT_EQ(world.OverlapSphere({0.2f, 0.0f, 0.0f}, 0.1f, out, 4, 0xFFFFFFFFu, QueryTriggers::Collide), 1);
}

TEST_F(PhysicsQueryTest, ClosestPointMatchesAnalyticForms) {
    const glm::quat turn = glm::angleAxis(0.5f * 3.14159265f, glm::vec3(0.0f, 0.0f, 1.0f));  // x -> y
    struct Case {
        const char* name;
        ColliderShape shape;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 center;
        glm::vec3 query;
        glm::vec3 expected;
    };
    const glm::quat id(1.0f, 0.0f, 0.0f, 0.0f);
    // Expected points come from geometry. For "capsule cap slant", radius 1 and height 4 put the
    // upper cap's centre at y = 4/2 - 1 = 1. The query (3, 5) is (3, 4) away from it, a length of
    // 5, so the surface point is (3/5, 1 + 4/5) = (0.6, 1.8).
    const Case cases[] = {
        {"sphere outside", ColliderShape::Sphere(1.0f), {1, 2, 3}, id, {0, 0, 0}, {1, 2, 8}, {1, 2, 4}},
        {"sphere offset centre",
         ColliderShape::Sphere(0.5f),
         {0, 0, 0},
         id,
         {2, 0, 0},
         {2, 3, 0},
         {2, 0.5f, 0}},
        {"box face", ColliderShape::Box({1, 2, 3}), {0, 0, 0}, id, {0, 0, 0}, {0.5f, 5, 1}, {0.5f, 2, 1}},
        {"box edge", ColliderShape::Box({1, 2, 3}), {0, 0, 0}, id, {0, 0, 0}, {4, 6, 0}, {1, 2, 0}},
        {"box corner", ColliderShape::Box({1, 1, 1}), {0, 0, 0}, id, {0, 0, 0}, {-3, 2, 5}, {-1, 1, 1}},
        {"box rotated",
         ColliderShape::Box({2, 0.5f, 0.5f}),
         {0, 0, 0},
         turn,
         {0, 0, 0},
         {0, 5, 0},
         {0, 2, 0}},
        {"capsule side",
         ColliderShape::Capsule(0.5f, 3.0f),
         {0, 0, 0},
         id,
         {0, 0, 0},
         {3, 0.7f, 0},
         {0.5f, 0.7f, 0}},
        {"capsule cap",
         ColliderShape::Capsule(0.5f, 3.0f),
         {0, 0, 0},
         id,
         {0, 0, 0},
         {0, 4, 0},
         {0, 1.5f, 0}},
        {"capsule cap slant",
         ColliderShape::Capsule(1.0f, 4.0f),
         {0, 0, 0},
         id,
         {0, 0, 0},
         {3, 5, 0},
         {0.6f, 1.8f, 0}},
        {"capsule turned",
         ColliderShape::Capsule(0.5f, 3.0f),
         {0, 0, 0},
         turn,
         {0, 0, 0},
         {-4, 0, 0},
         {-1.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColliderDesc d;
        d.shape = c.shape;
        d.position = c.position;
        d.rotation = c.rotation;
        d.center = c.center;
        PhysicsCollider* col = world.CreateCollider(d);
        ExpectVec(world.ClosestPoint(*col, c.query), c.expected, 1e-4f);
        // Points inside return themselves.
        const glm::vec3 inside = col->WorldCenter() + 0.1f * (c.expected - col->WorldCenter());
        // Compared exactly: an inside point has to come back unchanged, without rounding from a
        // trip through the collider's local space.
        EXPECT_EQ(world.ClosestPoint(*col, inside), inside);
        world.DestroyCollider(col);
    }
}

// Unlike ClosestPoint, NearestSurface answers for inside points too, with a negative distance. The
// gaps to the nearest faces are 0.8 in x, 0.3 in y and 3 in z, so the way out is through -y at
// depth 0.3.
TEST_F(PhysicsQueryTest, NearestSurfaceFromInsideLeavesByTheNearestFace) {
    PhysicsCollider* box = CreateStatic(ColliderShape::Box({1.0f, 2.0f, 3.0f}), {0.0f, 0.0f, 0.0f});
    const SurfacePoint s = box->NearestSurface({0.2f, -1.7f, 0.0f});
    EXPECT_NEAR(s.distance, -0.3f, 1e-5f);
    ExpectVec(s.normal, {0.0f, -1.0f, 0.0f});
    ExpectVec(s.point, {0.2f, -2.0f, 0.0f});
    // The point is 0.1 from the axis of a capsule of radius 0.5, so it is 0.4 deep and leaves
    // along +x.
    const SurfacePoint c = CapsuleSurfacePoint({0.1f, 0.3f, 0.0f}, 0.5f, 1.0f);
    EXPECT_NEAR(c.distance, -0.4f, 1e-5f);
    ExpectVec(c.point, {0.5f, 0.3f, 0.0f});
}

TEST_F(PhysicsQueryTest, MeshClosestPointAndOverlap) {
    // A 4 x 4 square at y = 1 made of two triangles, placed turned about y and moved.
    auto mesh = std::make_shared<TriangleMeshData>();
    mesh->vertices = {{-2, 1, -2}, {2, 1, -2}, {2, 1, 2}, {-2, 1, 2}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    ColliderDesc d;
    d.shape = ColliderShape::Mesh(mesh);
    d.position = {10.0f, 0.0f, 0.0f};
    d.rotation = glm::angleAxis(0.3f, glm::vec3(0.0f, 1.0f, 0.0f));
    PhysicsCollider* floor = world.CreateCollider(d);
    ExpectVec(floor->ClosestPoint({10.5f, 4.0f, 0.5f}), {10.5f, 1.0f, 0.5f});
    ExpectVec(floor->ClosestPoint({10.0f, -3.0f, 0.0f}), {10.0f, 1.0f, 0.0f});
    // Beyond an edge: onto the edge (far point, many doublings of the search box).
    const glm::vec3 edgeDir = d.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    ExpectVec(floor->ClosestPoint(glm::vec3(10.0f, 1.0f, 0.0f) + 50.0f * edgeDir),
              glm::vec3(10.0f, 1.0f, 0.0f) + 2.0f * edgeDir, 1e-3f);

    PhysicsCollider* out[2];
    // The square has no thickness, so only the height above y = 1 matters: 0.4 is within the
    // radius of 0.5, and 0.6 in the next call is not.
    EXPECT_EQ(world.OverlapSphere({11.0f, 1.4f, 0.0f}, 0.5f, out, 2), 1);
    EXPECT_EQ(world.OverlapSphere({11.0f, 1.6f, 0.0f}, 0.5f, out, 2), 0);

    // A ball dropped on it lands on the triangles.
    PhysicsBody* ball = CreateBall({10.5f, 3.0f, 0.5f}, 0.25f);
    Simulate(1.5f);
    EXPECT_NEAR(ball->Position().y, 1.25f, 0.02f);
}

TEST_F(PhysicsQueryTest, RaycastFindsTheNearestAcceptedCollider) {
    PhysicsCollider* trigger = CreateStatic(ColliderShape::Box({0.5f, 0.5f, 0.5f}), {2.0f, 0.0f, 0.0f}, true);
    PhysicsCollider* wall = CreateStatic(ColliderShape::Box({0.5f, 2.0f, 2.0f}), {5.0f, 0.0f, 0.0f});
    PhysicsBody* ball = CreateBall({8.0f, 0.0f, 0.0f}, 0.5f);
    RaycastHit hit;
    // The direction has length 3 on purpose: the distance must still be in world units, 2 - 0.5 =
    // 1.5, and not divided by that length.
    ASSERT_TRUE(world.Raycast({0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 100.0f, &hit));
    EXPECT_EQ(hit.collider, trigger);
    EXPECT_NEAR(hit.distance, 1.5f, 1e-4f);
    ASSERT_TRUE(world.Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, &hit, 0xFFFFFFFFu,
                              QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, wall);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    ExpectVec(hit.normal, {-1.0f, 0.0f, 0.0f});
    ExpectVec(hit.point, {4.5f, 0.0f, 0.0f}, 1e-4f);
    // The wall's near face is at 4.5, so a ray of length 4 ends before it.
    EXPECT_FALSE(world.Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 4.0f, &hit, 0xFFFFFFFFu,
                               QueryTriggers::Ignore));
    wall->SetLayer(6);
    // With the trigger ignored and the wall's layer masked out, the ray passes both and meets the
    // ball at 8 - 0.5 = 7.5.
    ASSERT_TRUE(world.Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, &hit, ~CollisionLayers::Bit(6),
                              QueryTriggers::Ignore));
    EXPECT_EQ(hit.collider, ball->Colliders()[0]);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}

TEST_F(PhysicsQueryTest, BoundsAreTheShapesWorldBox) {
    ColliderDesc d;
    d.shape = ColliderShape::Capsule(0.5f, 3.0f);
    d.position = {1.0f, 2.0f, 3.0f};
    d.center = {0.0f, 1.0f, 0.0f};
    d.rotation = glm::angleAxis(0.5f * 3.14159265f, glm::vec3(0.0f, 0.0f, 1.0f));  // lies along -x
    // The centre offset turns with the collider: (0, 1, 0) becomes (-1, 0, 0), so the capsule is
    // centred at (0, 2, 3). It reaches 1.5 along x and 0.5 along y and z.
    const Aabb b = world.CreateCollider(d)->Bounds();
    ExpectVec(b.min, {-1.5f, 1.5f, 2.5f}, 1e-4f);
    ExpectVec(b.max, {1.5f, 2.5f, 3.5f}, 1e-4f);
}

}  // namespace
}  // namespace rc::test
