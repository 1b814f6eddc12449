/*
 * Keeps one working copy of each body's state for a sub-step, so that successive constraints see
 * each other's corrections before the physics body does. Begin must come first because Acquire
 * uses its step length; the indices Acquire returns hold until the next Begin. Impulses alter only
 * the copies, until Commit writes back the touched ones.
 */
#include "platform/rope/BodyCoupling.h"

#include "platform/physics/PhysicsBody.h"

namespace rc {

void BodyCoupling::Begin(float h) {
    states_.clear();
    h_ = h;
}

int BodyCoupling::Acquire(PhysicsBody* body) {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].body == body) return static_cast<int>(i);
    State s{};
    s.body = body;
    s.position = body->CenterOfMass();
    glm::vec3 frame;
    body->FramePose(frame, s.rotation);
    // Held in body axes, the offset stays valid as corrections turn the body, so Commit can
    // recover the frame origin from the centre.
    s.frameOffset = glm::conjugate(s.rotation) * (frame - s.position);
    s.velocity = body->LinearVelocity();
    s.angularVelocity = body->AngularVelocity();
    // The rigid-body sub-step moved the centre by v * h with the new velocity.
    s.start = s.position - s.velocity * h_;
    s.invMass = body->InverseMass();
    const uint8_t frozen = body->FrozenPosition();
    for (int a = 0; a < 3; ++a) s.linearFactor[a] = (frozen & (1 << a)) ? 0.0f : 1.0f;
    s.invInertia = body->InverseInertiaWorld();
    s.dx = glm::vec3(0.0f);
    s.dtheta = glm::vec3(0.0f);
    s.stamp = ++stamp_;
    // Growth may move the states, so references from Position or Rotation must not be kept across
    // an Acquire.
    states_.push_back(s);
    return static_cast<int>(states_.size()) - 1;
}

glm::vec3 BodyCoupling::PointDisplacement(int b, const glm::vec3& r) const {
    const State& s = states_[b];
    return (s.position - s.start) + glm::cross(s.angularVelocity * h_ + s.dtheta, r);
}

glm::vec3 BodyCoupling::PointVelocity(int b, const glm::vec3& r) const {
    const State& s = states_[b];
    return s.velocity + glm::cross(s.angularVelocity, r);
}

float BodyCoupling::InverseMass(int b, const glm::vec3& r, const glm::vec3& n) const {
    const State& s = states_[b];
    const glm::vec3 rn = glm::cross(r, n);
    // Frozen axes drop out of the linear term: with y frozen, n = (0.6, 0.8, 0) leaves 0.36 of
    // invMass.
    return s.invMass * glm::dot(n * n, s.linearFactor) + glm::dot(rn, s.invInertia * rn);
}

void BodyCoupling::ApplyImpulse(int b, const glm::vec3& r, const glm::vec3& p) {
    State& s = states_[b];
    const glm::vec3 dx = p * s.invMass * s.linearFactor;
    const glm::vec3 dth = s.invInertia * glm::cross(r, p);
    s.dx += dx;
    s.dtheta += dth;
    s.position += dx;
    const glm::quat dq = glm::quat(0.0f, dth.x, dth.y, dth.z) * s.rotation;
    // First-order rotation step, q + 0.5 * dth * q; normalizing removes the length it adds.
    s.rotation = glm::normalize(glm::quat(s.rotation.w + 0.5f * dq.w, s.rotation.x + 0.5f * dq.x,
                                          s.rotation.y + 0.5f * dq.y, s.rotation.z + 0.5f * dq.z));
    s.touched = true;
    s.stamp = ++stamp_;
}

void BodyCoupling::Commit() {
    // With h = 0.01, a dx of 0.002 adds 0.2 to the velocity; a zero step corrects the pose only.
    const float invH = h_ > 0.0f ? 1.0f / h_ : 0.0f;
    for (State& s : states_) {
        if (!s.touched) continue;
        PhysicsBody* body = s.body;
        body->SetPose(s.position + s.rotation * s.frameOffset, s.rotation);
        body->SetLinearVelocity(s.velocity + s.dx * invH);
        body->SetAngularVelocity(s.angularVelocity + s.dtheta * invH);
    }
}

}  // namespace rc
