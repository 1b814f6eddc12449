/*
 * Looks up the main camera and the object's canvas once in Start, then re-aims the object from
 * that camera in each Update; without a camera the rotation is left alone.
 */
#include "game/util/LookAtMainCamera.h"

#include <glm/glm.hpp>

#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"
#include "platform/ui/Canvas.h"

namespace rc {

RC_REGISTER(LookAtMainCamera, "LookAtMainCamera") {
    t.Field("MainCamera", &LookAtMainCamera::MainCamera).Field("MainCanvas", &LookAtMainCamera::MainCanvas);
}

void LookAtMainCamera::Start() {
    MainCamera = Camera::Main(GetScene());
    MainCanvas = GetComponent<Canvas>();
    if (Canvas* c = MainCanvas.Get()) c->SetWorldCamera(MainCamera.Get());
}

void LookAtMainCamera::Update() {
    const Camera* cam = MainCamera.Get();
    if (!cam) return;
    // Runs from the camera to the object, not back, so the forward axis points away from the
    // viewer.
    const glm::vec3 along = GetTransform().Position() - cam->Position();
    // Compares a squared length: within a millionth of a unit there is no usable direction.
    if (glm::dot(along, along) < 1e-12f) return;
    GetTransform().SetRotation(RenderMath::LookRotation(along, glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace rc
