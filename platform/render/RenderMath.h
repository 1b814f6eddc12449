#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/render/RenderTypes.h"

namespace rc {

/// Camera and projection math. The world is left-handed as the game sees it: x right, y up, and a camera
/// looks along its local +z, so a camera at (0, 0, -10) with no rotation sees +x on the right of the screen.
/// Screen points are pixels with the origin at the bottom-left of the viewport; z is the depth from the
/// camera.
class RenderMath {
public:
    /// Perspective projection from a vertical field of view in degrees (camera space z forward, GL clip
    /// space).
    static glm::mat4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    /// Orthographic projection of a view volume size.height units tall (camera space z forward).
    static glm::mat4 Orthographic(float height, float aspect, float nearPlane, float farPlane);
    /// View matrix of a camera at a position with a rotation (the inverse of its pose).
    static glm::mat4 ViewFromPose(const glm::vec3& position, const glm::quat& rotation);
    /// Camera pose from a view matrix: world position of the camera.
    static glm::vec3 CameraPosition(const glm::mat4& view);
    /// Rotation that turns +z onto forward with +y as close to up as possible.
    static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
    /// World point to screen pixels plus depth (distance along the camera's forward axis).
    static glm::vec3 WorldToScreen(const glm::mat4& view, const glm::mat4& projection,
                                   const Viewport& viewport, const glm::vec3& world);
    /// Screen pixels plus depth to the world point at that depth in front of the camera.
    static glm::vec3 ScreenToWorld(const glm::mat4& view, const glm::mat4& projection,
                                   const Viewport& viewport, const glm::vec3& screen);
    /// Whether a box (object-space centre and half size, placed by a model matrix) lies wholly outside one
    /// of the six clip planes of a view-projection, so drawing it would cover no pixel.
    static bool BoxOutsideView(const glm::mat4& viewProj, const glm::mat4& model, const glm::vec3& centre,
                               const glm::vec3& halfSize);
};

}  // namespace rc
