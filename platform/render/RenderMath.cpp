/*
 * Builds left-handed projection and view matrices with clip depth from -1 to 1, and uses them to
 * move points between world and screen and to cull boxes. No state is kept: callers pass the
 * matrices each time. ScreenToWorld undoes WorldToScreen when both get the same view, projection
 * and viewport, since the z they exchange is camera-space depth, not clip depth.
 */
#include "platform/render/RenderMath.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace rc {

glm::mat4 RenderMath::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    // A zero or negative aspect falls back to 1, which keeps the division by it finite.
    return glm::perspectiveLH_NO(glm::radians(fovYDegrees), aspect > 0.0f ? aspect : 1.0f, nearPlane,
                                 farPlane);
}

glm::mat4 RenderMath::Orthographic(float height, float aspect, float nearPlane, float farPlane) {
    const float h = height * 0.5f, w = h * aspect;
    return glm::orthoLH_NO(-w, w, -h, h, nearPlane, farPlane);
}

glm::mat4 RenderMath::ViewFromPose(const glm::vec3& position, const glm::quat& rotation) {
    // Normalizing makes the matrix orthonormal, so its transpose below is its inverse.
    const glm::mat3 r = glm::mat3_cast(glm::normalize(rotation));
    const glm::mat3 rt = glm::transpose(r);
    glm::mat4 view(rt);
    view[3] = glm::vec4(-(rt * position), 1.0f);
    return view;
}

glm::vec3 RenderMath::CameraPosition(const glm::mat4& view) {
    return glm::vec3(glm::inverse(view)[3]);
}

glm::quat RenderMath::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-8f) return glm::quat(1, 0, 0, 0);
    const glm::vec3 f = forward / len;
    glm::vec3 right = glm::cross(up, f);
    // An up parallel to forward gives no right axis, so +z stands in: looking along +y yields
    // right -x and up +z.
    if (glm::dot(right, right) < 1e-12f) right = glm::cross(glm::vec3(0, 0, 1), f);
    // Still zero when up and forward both lie along z.
    if (glm::dot(right, right) < 1e-12f) right = glm::vec3(1, 0, 0);
    right = glm::normalize(right);
    const glm::vec3 u = glm::cross(f, right);
    return glm::quat_cast(glm::mat3(right, u, f));
}

glm::vec3 RenderMath::WorldToScreen(const glm::mat4& view, const glm::mat4& projection,
                                    const Viewport& viewport, const glm::vec3& world) {
    const glm::vec4 cam = view * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projection * cam;
    // Keeps the division finite for points in the camera plane. Behind a perspective camera w is
    // negative, which mirrors x and y; the negative z returned reveals this.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    return {viewport.x + (ndc.x * 0.5f + 0.5f) * viewport.width,
            viewport.y + (ndc.y * 0.5f + 0.5f) * viewport.height, cam.z};
}

glm::vec3 RenderMath::ScreenToWorld(const glm::mat4& view, const glm::mat4& projection,
                                    const Viewport& viewport, const glm::vec3& screen) {
    const float nx = (screen.x - viewport.x) / float(viewport.width) * 2.0f - 1.0f;
    const float ny = (screen.y - viewport.y) / float(viewport.height) * 2.0f - 1.0f;
    const float z = screen.z;
    glm::vec3 cam;
    if (projection[2][3] != 0.0f) {
        // Perspective: clip w is the camera-space depth.
        cam = {(nx - projection[2][0]) * z / projection[0][0], (ny - projection[2][1]) * z / projection[1][1],
               z};
    } else {
        // Orthographic x and y don't depend on depth, so z only passes through.
        cam = {(nx - projection[3][0]) / projection[0][0], (ny - projection[3][1]) / projection[1][1], z};
    }
    return glm::vec3(glm::inverse(view) * glm::vec4(cam, 1.0f));
}

bool RenderMath::BoxOutsideView(const glm::mat4& viewProj, const glm::mat4& model, const glm::vec3& centre,
                                const glm::vec3& halfSize) {
    // In clip space the box is its centre plus its three half axes; for each plane w + x, w - x, ... the box
    // is outside when even its nearest corner is on the outer side.
    const glm::mat4 m = viewProj * model;
    const glm::vec4 c = m * glm::vec4(centre, 1.0f);
    const glm::vec4 axes[3] = {m[0] * halfSize.x, m[1] * halfSize.y, m[2] * halfSize.z};
    for (int i = 0; i < 3; ++i)
        for (float sign : {1.0f, -1.0f}) {
            float reach = 0.0f;
            // Picks each half axis's sign that favours the inside. With identity matrices, centre
            // x = 3 and half size 1, w - x gives 1 - 3 + 1 = -1: outside.
            for (const glm::vec4& a : axes) reach += std::abs(a.w + sign * a[i]);
            if (c.w + sign * c[i] + reach < 0.0f) return true;
        }
    // Not proof of visibility: a box near a frustum corner can be out of view yet cross no single
    // plane entirely.
    return false;
}

}  // namespace rc
