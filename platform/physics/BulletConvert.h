/*
 * Copies vectors, rotations and poses between the two libraries, reordering components where their
 * layouts differ.
 */
#pragma once
// Conversions between glm and Bullet types, for the physics sources only.
#include <LinearMath/btTransform.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rc {

inline btVector3 ToBt(glm::vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
// Bullet takes w last, glm takes it first.
inline btQuaternion ToBt(glm::quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(glm::vec3 p, glm::quat q) {
    const float len = glm::length(q);
    // Written as a negation so that a NaN length also falls back to the identity.
    if (!(len > 1e-12f))
        q = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    else
        q = q / len;
    return btTransform(ToBt(q), ToBt(p));
}
inline glm::mat3 ToGlm(const btMatrix3x3& m) {
    glm::mat3 r;
    // glm indexes by column first, Bullet by row.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) r[c][row] = m[row][c];
    return r;
}

}  // namespace rc
