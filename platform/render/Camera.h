#pragma once
#include <glm/glm.hpp>

#include "platform/scene/Reflect.h"

namespace rc {

/// A perspective camera on a scene object. It looks along its object's +z with +y up and +x to
/// the right. Screen points are pixels with the origin at the bottom left; their z is the depth
/// along the camera's forward axis.
class Camera : public Component {
    RC_COMPONENT(Camera)
public:
    float FieldOfView = 60.0f;  ///< vertical, degrees
    float NearClip = 0.1f;
    float FarClip = 200.0f;
    bool IsMain = true;  ///< the scene's main camera
    glm::vec4 BackgroundTop{0.55f, 0.80f, 0.98f, 1.0f};
    glm::vec4 BackgroundBottom{0.98f, 0.90f, 0.78f, 1.0f};

    /// Screen size in pixels (the engine's drawable size, 540x960 headless).
    glm::vec2 ScreenSize() const;
    /// Width over height of the screen.
    float Aspect() const;

    /// Camera world position.
    glm::vec3 Position() const;
    /// A world point to screen pixels (z = depth in front of the camera).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    /// A screen point (pixels, z = depth) to a world point.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    /// The point where the ray through a screen pixel meets the plane z = planeZ.
    glm::vec3 ScreenToPlane(const glm::vec2& screen, float planeZ = 0.0f) const;

    /// GL view matrix: mirrors z so that the camera's +z maps to GL's -z (a reflection: front faces
    /// of world meshes wind clockwise on screen).
    glm::mat4 ViewMatrix() const;
    /// GL projection matrix for the current aspect.
    glm::mat4 ProjectionMatrix() const;

    /// The main camera of a scene's engine, or nullptr.
    static Camera* Main(const Scene& scene);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace rc
