/*
 * Checks that LookAtMainCamera finds the camera and its own canvas, hands the camera to the canvas
 * and keeps turning the label so that it can be read from the camera.
 */
#include <gtest/gtest.h>

#include "game/util/LookAtMainCamera.h"
#include "platform/app/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"

namespace rc::test {
namespace {

TEST(LookAtMainCamera, GivesTheCanvasTheCameraAndFacesIt) {
    Engine engine{EngineOptions{}};
    Scene& scene = engine.GetScene();
    SceneObject* camObj = scene.CreateObject("Main Camera");
    camObj->GetTransform().SetPosition({0, 1, -10});
    Camera* cam = camObj->AddComponent<Camera>();
    SceneObject* label = scene.CreateObject("Counter");
    label->GetTransform().SetPosition({3, -2, 0});
    auto* canvas = label->AddComponent<Canvas>();
    canvas->RenderMode = CanvasRenderMode::WorldSpace;
    auto* look = label->AddComponent<LookAtMainCamera>();
    // The test sets none of the three references checked below; the component has to fill them
    // during this frame.
    engine.Frame(1.0f / 60.0f);

    EXPECT_EQ(look->MainCamera.Get(), cam);
    EXPECT_EQ(look->MainCanvas.Get(), canvas);
    EXPECT_EQ(canvas->WorldCamera.Get(), cam);
    // Held by reference, so the checks after the second frame see the new rotation.
    const Transform& t = label->GetTransform();
    // The direction from the camera to the label, (3, -3, 10) before it is normalised.
    const glm::vec3 away = glm::normalize(glm::vec3(3, -2, 0) - glm::vec3(0, 1, -10));
    EXPECT_GT(glm::dot(t.Forward(), away), 0.9999f) << "forward points away from the camera";
    // A level right axis rules out roll, which the check on the forward axis alone would not
    // notice.
    EXPECT_NEAR(t.Right().y, 0.0f, 1e-5f) << "kept upright";

    // It follows a moving camera every frame.
    camObj->GetTransform().SetPosition({-6, 1, -4});
    engine.Frame(1.0f / 60.0f);
    const glm::vec3 away2 = glm::normalize(glm::vec3(3, -2, 0) - glm::vec3(-6, 1, -4));
    EXPECT_GT(glm::dot(t.Forward(), away2), 0.9999f);
}

}  // namespace
}  // namespace rc::test
