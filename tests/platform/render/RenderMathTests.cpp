/*
 * Checks camera math against hand-worked distances and round trips. Most tests build a view matrix
 * from a pose and a projection from the viewport's aspect, then send points or boxes through them.
 * They pin down shared conventions: the camera looks along its local +z, the screen origin is
 * bottom-left, and in perspective a screen point's z is its depth in world units along the view
 * direction.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/RenderMath.h"

namespace rc {
namespace {

struct Cam {
    glm::mat4 view, proj;
    Viewport vp;
};

// The aspect ratio comes from the viewport, so projection and screen size agree. The far plane at
// 1000 is what puts the box at z = 1200 outside.
Cam Make(glm::vec3 pos, glm::quat rot, float fov = 60.0f, Viewport vp = {0, 0, 540, 960}) {
    return {RenderMath::ViewFromPose(pos, rot), RenderMath::Perspective(fov, vp.Aspect(), 0.3f, 1000.0f), vp};
}

// Boxes wholly beyond one side of the view are outside; boxes that reach in by a corner, hold the camera, or
// are turned and scaled into view are not.
TEST(RenderMath, BoxOutsideView) {
    const Cam c = Make({0, 0, -10}, glm::quat(1, 0, 0, 0));  // sees x within +-3.25 at z = 0
    const glm::mat4 viewProj = c.proj * c.view;
    struct Case {
        const char* name;
        glm::vec3 at, scale;
        float turn;  // degrees about z
        bool outside;
    };
    // A unit box reaches 0.5 each way: at x = 3.6 its edge is at 3.1, inside 3.25, while at x = 5
    // it starts at 4.5. Turned by 45 degrees, the box of length 4 reaches about 1.45 sideways, so
    // from x = 4.5 it gets to 3.05, but from x = 6 only to 4.55.
    const Case cases[] = {
        {"in the middle", {0, 0, 0}, {1, 1, 1}, 0.0f, false},
        {"far right", {5, 0, 0}, {1, 1, 1}, 0.0f, true},
        {"far left", {-5, 0, 0}, {1, 1, 1}, 0.0f, true},
        {"above", {0, 7.5f, 0}, {1, 1, 1}, 0.0f, true},
        {"below", {0, -7.5f, 0}, {1, 1, 1}, 0.0f, true},
        {"behind the camera", {0, 0, -12}, {1, 1, 1}, 0.0f, true},
        {"beyond the far plane", {0, 0, 1200}, {1, 1, 1}, 0.0f, true},
        {"around the camera", {0, 0, -10}, {1, 1, 1}, 0.0f, false},
        {"reaching in by its edge", {3.6f, 0, 0}, {1, 1, 1}, 0.0f, false},
        {"stretched into view", {6, 0, 0}, {8, 1, 1}, 0.0f, false},
        {"turned into view", {4.5f, 0, 0}, {4, 0.1f, 1}, 45.0f, false},
        {"turned, still beyond the right side", {6, 6, 0}, {4, 0.1f, 1}, -45.0f, true},
    };
    const glm::vec3 centre(0.0f, 0.5f, 0.0f), half(0.5f);  // a unit box resting on its local origin
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Applied from the last factor to the first: the box centre moves to the origin, so scale
        // and turn act about it and it ends at k.at.
        const glm::mat4 model = glm::translate(glm::mat4(1.0f), k.at) *
                                glm::rotate(glm::mat4(1.0f), glm::radians(k.turn), glm::vec3(0, 0, 1)) *
                                glm::scale(glm::mat4(1.0f), k.scale) *
                                glm::translate(glm::mat4(1.0f), -centre);
        EXPECT_EQ(RenderMath::BoxOutsideView(viewProj, model, centre, half), k.outside);
    }
}

TEST(RenderMath, VisibleWidthOfAPortraitCameraAtTenUnits) {
    // Camera at z = -10 looking along +z, 60 degrees, 9:16: 6.495 units visible across at z = 0.
    const Cam c = Make({0, 0, -10}, glm::quat(1, 0, 0, 0));
    // Depth 10 from z = -10 lands on z = 0. Half the height there is 10 * tan(30 degrees) = 5.77,
    // and 9/16 of that is 3.25 to each side.
    const glm::vec3 right = RenderMath::ScreenToWorld(c.view, c.proj, c.vp, {540, 480, 10});
    const glm::vec3 left = RenderMath::ScreenToWorld(c.view, c.proj, c.vp, {0, 480, 10});
    EXPECT_NEAR(right.x - left.x, 6.495f, 1e-3f);
    EXPECT_GT(right.x, 0.0f) << "+x is on the right of the screen";
    EXPECT_NEAR(right.z, 0.0f, 1e-4f);
    const glm::vec3 top = RenderMath::ScreenToWorld(c.view, c.proj, c.vp, {270, 960, 10});
    EXPECT_NEAR(top.y, 10.0f * std::tan(glm::radians(30.0f)), 1e-3f) << "origin bottom-left, y up";
}

TEST(RenderMath, ScreenWorldRoundTripsForTurnedCameras) {
    const glm::quat turns[] = {glm::quat(1, 0, 0, 0), glm::angleAxis(0.4f, glm::vec3(0, 1, 0)),
                               glm::angleAxis(-0.3f, glm::normalize(glm::vec3(1, 0.5f, 0.2f)))};
    const glm::vec3 points[] = {{0, 0, 0}, {1.5f, -2.0f, 0.5f}, {-3.0f, 4.0f, 2.0f}};
    for (const glm::quat& q : turns) {
        const glm::vec3 pos(0.5f, 1.0f, -10.0f);
        // The viewport starts away from 0, 0, so an offset applied in only one direction breaks
        // the round trip.
        const Cam c = Make(pos, q, 50.0f, {10, 20, 800, 600});
        for (const glm::vec3& p : points) {
            const glm::vec3 s = RenderMath::WorldToScreen(c.view, c.proj, c.vp, p);
            EXPECT_NEAR(s.z, glm::dot(p - pos, q * glm::vec3(0, 0, 1)), 1e-3f) << "depth along forward";
            const glm::vec3 back = RenderMath::ScreenToWorld(c.view, c.proj, c.vp, s);
            EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f);
        }
    }
}

TEST(RenderMath, CameraPositionAndLookRotation) {
    const glm::quat q = RenderMath::LookRotation({1, -1, 2});
    EXPECT_NEAR(glm::distance(q * glm::vec3(0, 0, 1), glm::normalize(glm::vec3(1, -1, 2))), 0.0f, 1e-5f);
    EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f) << "right stays level";
    EXPECT_GT((q * glm::vec3(0, 1, 0)).y, 0.0f);
    const glm::mat4 view = RenderMath::ViewFromPose({3, 4, 5}, q);
    EXPECT_NEAR(glm::distance(RenderMath::CameraPosition(view), glm::vec3(3, 4, 5)), 0.0f, 1e-4f);
    // Straight down still gives a valid rotation.
    const glm::quat down = RenderMath::LookRotation({0, -1, 0});
    // Looking straight down, forward is parallel to the y axis, so their cross product is zero and
    // gives no right vector. A NaN from normalizing it would fail this check.
    EXPECT_NEAR(glm::distance(down * glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)), 0.0f, 1e-5f);
}

TEST(RenderMath, OrthographicRoundTrip) {
    const Viewport vp{0, 0, 400, 800};
    const glm::mat4 view = RenderMath::ViewFromPose({0, 0, -5}, glm::quat(1, 0, 0, 0));
    const glm::mat4 proj = RenderMath::Orthographic(10.0f, vp.Aspect(), 0.1f, 100.0f);
    const glm::vec3 s = RenderMath::WorldToScreen(view, proj, vp, {1, 2, 3});
    // Height 10 and aspect 0.5 give half extents of 5 and 2.5, so the point lands at x = 200 + 80
    // = 280 and y = 400 + 160 = 560.
    EXPECT_NEAR(s.x, 200 + 1.0f / 2.5f * 200, 1e-3f);
    EXPECT_NEAR(s.y, 400 + 2.0f / 5.0f * 400, 1e-3f);
    EXPECT_NEAR(glm::distance(RenderMath::ScreenToWorld(view, proj, vp, s), glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace rc
