/*
 * Projects world points to the screen by two routes, the camera's own functions and its matrices
 * passed through RenderMath, and requires the same pixel from both. It then goes back from screen
 * to world, at a given depth or onto a plane, to show that the conversions undo each other. The
 * cameras live in the fixture's scene, whose default screen size sets the aspect that the expected
 * numbers rely on.
 */
#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"
#include "platform/scene/Scene.h"

namespace rc {
namespace {

// The renderer draws with the camera's matrices while game code converts points with the camera's own
// functions; both must put a world point on the same pixel.
class CameraTest : public ::testing::Test {
protected:
    // The scene object owns the returned camera, so the pointer is good only until that object is
    // destroyed.
    Camera* MakeCamera(glm::vec3 position, glm::quat rotation, float fov = 60.0f) {
        SceneObject* o = scene.CreateObject("Main Camera");
        o->GetTransform().SetPositionAndRotation(position, rotation);
        Camera* c = o->AddComponent<Camera>();
        c->FieldOfView = fov;
        return c;
    }
    Scene scene;  // no engine: a 540x960 screen
};

TEST_F(CameraTest, MatricesAndConversionsAgree) {
    const glm::quat turns[] = {glm::quat(1, 0, 0, 0),
                               glm::angleAxis(0.5f, glm::normalize(glm::vec3(0.3f, 1, 0.1f)))};
    const glm::vec3 points[] = {{0, 0, 0}, {2, -3, 1}, {-1.5f, 4, -2}};
    const Viewport vp{0, 0, 540, 960};
    for (const glm::quat& q : turns) {
        Camera* cam = MakeCamera({0.5f, 1, -10}, q, 55.0f);
        for (const glm::vec3& p : points) {
            const glm::vec3 byCamera = cam->WorldToScreenPoint(p);
            const glm::vec3 byMatrices =
                RenderMath::WorldToScreen(cam->ViewMatrix(), cam->ProjectionMatrix(), vp, p);
            EXPECT_NEAR(byCamera.x, byMatrices.x, 0.01f);
            EXPECT_NEAR(byCamera.y, byMatrices.y, 0.01f);
            // byCamera.z carries the depth, without which the pixel would fix only a ray and not a
            // point.
            const glm::vec3 back = cam->ScreenToWorldPoint(byCamera);
            EXPECT_NEAR(glm::distance(back, p), 0.0f, 1e-3f);
        }
        scene.Destroy(&cam->GameObject());
    }
}

TEST_F(CameraTest, PortraitViewAtTenUnits) {
    Camera* cam = MakeCamera({0, 0, -10}, glm::quat(1, 0, 0, 0));
    EXPECT_NEAR(cam->Aspect(), 9.0f / 16.0f, 1e-6f);
    // The field of view is vertical: at depth 10 and 60 degrees the view is 2 * 10 * tan(30) =
    // 11.547 high and 9/16 of that, 6.495, wide. The right edge is therefore at half of it, 3.248.
    const glm::vec3 right = cam->ScreenToWorldPoint({540, 480, 10});
    EXPECT_NEAR(right.x, 6.495f / 2, 1e-3f) << "+x on the right";
    EXPECT_NEAR(right.z, 0.0f, 1e-5f);
    const glm::vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.x, 270, 1e-3f);
    EXPECT_NEAR(s.y, 480, 1e-3f);
    EXPECT_NEAR(s.z, 10, 1e-4f) << "depth in front of the camera";
    // An off-centre pixel, so a flipped or swapped axis would not come back to the same place.
    const glm::vec3 onPlane = cam->ScreenToPlane({100, 800}, 0.0f);
    EXPECT_NEAR(onPlane.z, 0.0f, 1e-4f);
    const glm::vec3 seen = cam->WorldToScreenPoint(onPlane);
    EXPECT_NEAR(seen.x, 100, 0.01f);
    EXPECT_NEAR(seen.y, 800, 0.01f);
}

}  // namespace
}  // namespace rc
