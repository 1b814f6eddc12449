#include "platform/rope/BodyCoupling.h"

#include <atomic>

#include "platform/physics/PhysicsBody.h"

namespace rc {
namespace {

// Turns q by the small rotation vector a (first order, renormalised).
glm::quat Turned(const glm::quat& q, const glm::vec3& a) {
    const glm::quat dq = glm::quat(0.0f, a.x, a.y, a.z) * q;
    return glm::normalize(
        glm::quat(q.w + 0.5f * dq.w, q.x + 0.5f * dq.x, q.y + 0.5f * dq.y, q.z + 0.5f * dq.z));
}

// Keys no two sub-steps of any coupling share.
uint64_t NextKey() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

// The key of the coupling that last began or wrote a body's slot on this thread (a scene's
// couplings all run on its thread). While it stays a coupling's own key, no other coupling
// can have taken one of its bodies' slots.
thread_local uint64_t lastWriter = 0;

}  // namespace

void BodyCoupling::Begin(float h) {
    states_.clear();
    h_ = h;
    key_ = NextKey();
    lastWriter = key_;
    shared_ = false;
}

int BodyCoupling::Acquire(PhysicsBody* body) {
    // The body remembers its index for this sub-step; the search finds it when another
    // coupling took the body's slot since.
    const int slot = body->SolverSlot(key_);
    if (slot >= 0 && slot < static_cast<int>(states_.size()) && states_[slot].body == body) return slot;
    // A body new to this sub-step needs no search unless another coupling wrote slots since.
    if (lastWriter != key_) shared_ = true;
    lastWriter = key_;
    if (shared_) {
        for (size_t i = 0; i < states_.size(); ++i) {
            if (states_[i].body == body) {
                body->SetSolverSlot(key_, static_cast<int>(i));
                return static_cast<int>(i);
            }
        }
    }
    // Written in place: a whole state built on the stack and then copied stalls on reading
    // back its just-written parts.
    const int index = static_cast<int>(states_.size());
    State& s = states_.emplace_back();
    s.body = body;
    // Kept on the body until it changes: a body no contact moved in the last sub-step reads
    // the same.
    const BodyReading& read = body->Reading();
    s.position = read.centerOfMass;
    s.rotation = read.rotation;
    s.velocity = read.linearVelocity;
    s.angularVelocity = read.angularVelocity;
    // The proxy follows the sub-steps, each adding its share of the acceleration. Bullet's
    // state stands `lead` ahead: either where Bullet's step put it, having given the whole
    // step's acceleration at once, or (once corrected) where the sub-steps left alone would.
    s.lead = body->Lead();
    const float elapsed = body->Elapsed();
    const bool fromStep = body->PoseFromBulletStep();
    s.shifted = s.lead > 0.0f || (fromStep && elapsed > h_);
    if (s.shifted) {
        s.acceleration = body->StepAcceleration();
        s.velocity -= s.acceleration * s.lead;
        const float drift = fromStep ? 0.5f * elapsed * (2.0f * s.lead + elapsed - h_) + s.lead * s.lead
                                     : 0.5f * s.lead * (s.lead + h_);
        s.position -= s.velocity * s.lead + s.acceleration * drift;
        s.rotation = Turned(s.rotation, s.angularVelocity * -s.lead);
    }
    // The rigid-body sub-step moved the centre by v * h with the new velocity.
    s.start = s.position - s.velocity * h_;
    s.invMass = read.inverseMass;
    const uint8_t frozen = body->FrozenPosition();
    for (int a = 0; a < 3; ++a) s.linearFactor[a] = (frozen & (1 << a)) ? 0.0f : 1.0f;
    s.invInertia = read.inverseInertiaWorld;
    s.dx = glm::vec3(0.0f);
    s.dtheta = glm::vec3(0.0f);
    s.touched = false;
    s.stamp = ++stamp_;
    body->SetSolverSlot(key_, index);
    return index;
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
    s.rotation = Turned(s.rotation, dth);
    s.touched = true;
    s.stamp = ++stamp_;
}

void BodyCoupling::Commit() {
    const float invH = h_ > 0.0f ? 1.0f / h_ : 0.0f;
    for (State& s : states_) {
        if (!s.touched) continue;
        PhysicsBody* body = s.body;
        glm::vec3 v = s.velocity + s.dx * invH;
        const glm::vec3 w = s.angularVelocity + s.dtheta * invH;
        // Carried forward again to the time Bullet's state stands at.
        glm::vec3 position = s.position;
        glm::quat rotation = s.rotation;
        if (s.shifted) {
            position += v * s.lead + s.acceleration * (0.5f * s.lead * (s.lead + h_));
            rotation = Turned(rotation, w * s.lead);
            v += s.acceleration * s.lead;
        }
        // Kept on the body: Bullet takes it when it steps again or someone else reads the body.
        body->HoldState(position, rotation, v, w);
    }
}

}  // namespace rc
