/*
 * Converts between world, camera and screen space from the object's position and rotation, the
 * vertical field of view and the current screen size. WorldToScreenPoint and ScreenToWorldPoint
 * are inverses for nonzero depth, and ScreenToPlane builds its ray from the latter. Enabling and
 * disabling claim and release the RenderSystem's main camera, which Main looks up first.
 */
#include "platform/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/RenderSystem.h"
#include "platform/render/ScreenSize.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeBuilder.h"

namespace rc {

RC_REGISTER(Camera, "Camera") {
    t.Field("FieldOfView", &Camera::FieldOfView)
        .Field("NearClip", &Camera::NearClip)
        .Field("FarClip", &Camera::FarClip)
        .Field("IsMain", &Camera::IsMain)
        .Field("BackgroundTop", &Camera::BackgroundTop)
        .Field("BackgroundBottom", &Camera::BackgroundBottom);
}

glm::vec2 Camera::ScreenSize() const {
    const RenderSystem* r = GetScene().System<RenderSystem>();
    return r ? r->ScreenSize() : glm::vec2(float(kDefaultScreenWidth), float(kDefaultScreenHeight));
}

float Camera::Aspect() const {
    glm::vec2 s = ScreenSize();
    return s.y > 0.0f ? s.x / s.y : 1.0f;
}

glm::vec3 Camera::Position() const {
    return GetTransform().Position();
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 local = glm::inverse(GetTransform().Rotation()) * (world - Position());
    // t is half the view's height at depth 1. At 60 degrees it is about 0.577, so a point 10 ahead
    // and 5.77 up gets ny = 1, the top edge.
    const float t = std::tan(glm::radians(FieldOfView) * 0.5f);
    const glm::vec2 size = ScreenSize();
    const float depth = local.z;
    // In the camera's own plane the division below would blow up, so the screen centre with depth
    // 0 stands in. Behind the camera, z comes out negative and x and y are mirrored.
    if (std::abs(depth) < 1e-6f) return glm::vec3(size * 0.5f, 0.0f);
    const float nx = local.x / (depth * t * Aspect());
    const float ny = local.y / (depth * t);
    return glm::vec3((nx + 1.0f) * 0.5f * size.x, (ny + 1.0f) * 0.5f * size.y, depth);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const glm::vec2 size = ScreenSize();
    const float t = std::tan(glm::radians(FieldOfView) * 0.5f);
    const float nx = size.x > 0 ? screen.x / size.x * 2.0f - 1.0f : 0.0f;
    const float ny = size.y > 0 ? screen.y / size.y * 2.0f - 1.0f : 0.0f;
    const glm::vec3 local(nx * t * Aspect() * screen.z, ny * t * screen.z, screen.z);
    return Position() + GetTransform().Rotation() * local;
}

glm::vec3 Camera::ScreenToPlane(const glm::vec2& screen, float planeZ) const {
    const glm::vec3 a = Position();
    const glm::vec3 b = ScreenToWorldPoint(glm::vec3(screen, 1.0f));
    const glm::vec3 d = b - a;
    // The ray runs parallel to the plane and never meets it.
    if (std::abs(d.z) < 1e-8f) return glm::vec3(b.x, b.y, planeZ);
    // From z = -10 looking straight along +z, d.z is 1 and the plane z = 0 gives s = 10. A
    // negative s means the plane lies behind the camera.
    const float s = (planeZ - a.z) / d.z;
    return a + d * s;
}

glm::mat4 Camera::ViewMatrix() const {
    // The object's scale is left out, so it cannot stretch the view.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), Position()) * glm::mat4_cast(GetTransform().Rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(FieldOfView), Aspect(), NearClip, FarClip);
}

Camera* Camera::Main(const Scene& scene) {
    const RenderSystem* r = scene.System<RenderSystem>();
    if (r && r->MainCamera()) return r->MainCamera();
    // This fallback does not look at IsMain.
    return scene.FindObjectOfType<Camera>();
}

void Camera::OnEnable() {
    // The first camera to claim the place keeps it; a later one does not push it out.
    if (RenderSystem* r = GetScene().System<RenderSystem>())
        if (IsMain && !r->MainCamera()) r->SetMainCamera(this);
}

void Camera::OnDisable() {
    // Only the holder may clear the place, so disabling another camera changes nothing.
    if (RenderSystem* r = GetScene().System<RenderSystem>())
        if (r->MainCamera() == this) r->SetMainCamera(nullptr);
}

}  // namespace rc
